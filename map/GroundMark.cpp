#include "map/GroundMark.h"

#include <cmath>

#include "app/toolkit/PointerList.h"

namespace {

bool filterOn = false;
uint8_t viewerSideByte = 0;

bool coversPoint(const GroundMark& mark, float x, float y) {
    return std::fabs(mark.x - x) <= mark.halfSize && std::fabs(mark.y - y) <= mark.halfSize;
}

bool hiddenFromViewer(const GroundMark& mark) {
    return filterOn && mark.madeInSetup != 0 && mark.revealed == 0 && mark.ownerSide != viewerSideByte;
}

}  // namespace

GroundMark* findGroundMarkAt(const PointerList* marks, float x, float y) {
    if (marks == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < marks->count(); ++i) {
        auto* mark = marks->get<GroundMark>(i);
        if (coversPoint(*mark, x, y) && !hiddenFromViewer(*mark)) {
            return mark;
        }
    }
    return nullptr;
}

HiddenMarkFilter::HiddenMarkFilter(int32_t viewingSide)
    : previousOn_(filterOn), previousViewerSideByte_(viewerSideByte) {
    filterOn = true;
    // Side numbers and side bytes run opposite ways: side 0 has side byte 1.
    viewerSideByte = viewingSide == 0 ? 1 : 0;
}

HiddenMarkFilter::~HiddenMarkFilter() {
    filterOn = previousOn_;
    viewerSideByte = previousViewerSideByte_;
}

bool HiddenMarkFilter::active() {
    return filterOn;
}
