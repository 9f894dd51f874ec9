#include "battle/screen/UnitPanel.h"

#include "battle/Battle.h"
#include "battle/screen/KeyHelpWindow.h"

namespace {

constexpr int32_t kHelpLeft = 103;
constexpr int32_t kHelpRight = 182;
constexpr int32_t kHelpTop = 65;
constexpr int32_t kHelpBottom = 84;

}  // namespace

bool UnitPanel::opensKeyHelpAt(int32_t x, int32_t y) {
    const Battle* battle = Battle::instance();
    const bool summary = battle != nullptr && battle->selectedUnit == nullptr;
    return summary && x >= kHelpLeft && x <= kHelpRight && y >= kHelpTop && y <= kHelpBottom;
}

void UnitPanel::mouseDown(int32_t x, int32_t y, bool, bool, bool) {
    if (opensKeyHelpAt(x, y)) {
        openKeyHelp();
    }
}
