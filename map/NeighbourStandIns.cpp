#include "map/NeighbourStandIns.h"

namespace {

MapPictureSource* installedPictureSource = nullptr;

}  // namespace

MapPictureSource* mapPictureSource() {
    return installedPictureSource;
}

void setMapPictureSource(MapPictureSource* source) {
    installedPictureSource = source;
}

// The battle view and its zoom belong to the game shell, which does not exist yet: nothing to reset.
void resetBattleViewZoomAndDip() {}

// Crew templates are units, which do not exist yet: they hold no pictures.
void releaseCrewSideObjects(Streamable& unit) {
    (void)unit;
}
