/*
 * Sets up and tears down the single battle and keeps its selection and cameras usable. While it
 * lives, the battle is reachable through a file-level pointer and answers the units' and the map's
 * questions through one services object, installed last in the constructor and withdrawn before
 * the lists and the map go. Selection changes pass through one method that also refreshes the unit
 * panels, and camera repair draws on the same starting position that a side's first unit or a map
 * corner gives.
 */
#include "battle/Battle.h"

#include <cassert>
#include <cmath>

#include "app/toolkit/Angles.h"
#include "battle/BattleScreenHost.h"
#include "battle/BattleUnitServices.h"
#include "map/Battlefield.h"
#include "map/MapGeometry.h"
#include "units/Projectile.h"
#include "units/Unit.h"

namespace {

Battle* theBattle = nullptr;

/// The share of visibility left at the visibility distance.
constexpr double kVisibilityLeft = 0.09;
/// A starting camera: metres behind the side's first unit, at this viewpoint level; without a unit it
/// stands outside the map's corner, looking across it (225 degrees for the Axis, 45 for the Allies).
constexpr float kStartingCameraBehind = 25.0f;
constexpr int32_t kStartingViewpointLevel = 2;
constexpr float kAxisCornerHeading = 3.9269908f;
constexpr float kAlliedCornerHeading = 0.7853982f;

}  // namespace

// Visibility falls exponentially, so the factor per metre is the 6000th root of 0.09, about
// 0.9996; multiplied over 6000 metres it leaves 9%.
Battle::Battle()
    : season(seasonOfDate(kDefaultBattleDate)),
      visibilityFactor(static_cast<float>(std::exp(std::log(kVisibilityLeft) / kClearDayVisibility))),
      services_(std::make_unique<BattleUnitServices>(*this)) {
    assert(theBattle == nullptr && "at most one battle exists");
    flags.init();
    tickWork.init();
    // The unit list takes over the units queued here, so this list must not destroy them as well.
    tickWork.disownItems();
    effects.init();
    clouds.init();
    theBattle = this;
    setUnitServices(services_.get());
    setMapBattleServices(services_.get());
}

Battle::~Battle() {
    // The panes go first, keeping the graphics the rest of the battle releases below; after an earlier
    // close (an editor preview ended) this does nothing more.
    closeBattleScreen(true);
    setMapBattleServices(nullptr);
    setUnitServices(nullptr);
    if (theBattle == this) {
        theBattle = nullptr;
    }
    emptyLists();
    releaseMap();
}

Battle* Battle::instance() {
    return theBattle;
}

bool Battle::isOver() const {
    return BattleBase::isOver() || surrenderStatus[0] == 2 || surrenderStatus[1] == 2;
}

void Battle::selectUnit(Unit* unit) {
    if (unit == nullptr) {
        multiSelection = 0;
    }
    selectedUnit = unit;
    selectionIndex = -1;
    battleScreenHost().refreshUnitPanel();
    battleScreenHost().refreshUnitInfoWindow();
    // During playback the view lock outlives a dropped selection.
    if (battlefield != nullptr && unit == nullptr && battleShell().orderMode() != kOrderPlayback) {
        battlefield->battleScreen.lockedUnit = nullptr;
    }
}

void Battle::checkSelection() {
    if (selectedUnit == nullptr) {
        return;
    }
    Unit& selected = *selectedUnit;
    // Without a map no position counts as off it, so only knowledge and absorption can drop the
    // selection.
    const bool offMap = battlefield != nullptr && !battlefield->containsPoint(selected.x, selected.y);
    if (selected.knowledgeLevel(true) == 0 || offMap || selected.isAbsorbed()) {
        selectUnit(nullptr);
    }
}

CameraRecord Battle::startingCamera(int32_t side) const {
    CameraRecord camera;
    camera.viewpointLevel = kStartingViewpointLevel;
    const float width = battlefield != nullptr ? battlefield->widthMetres : 0.0f;
    const float height = battlefield != nullptr ? battlefield->heightMetres : 0.0f;
    if (const Unit* first = firstUnitOfSide(side)) {
        camera.heading = headingTo(width * 0.5f - first->x, height * 0.5f - first->y) * kDegreesToRadians;
        // Stepping back against the heading puts the unit straight ahead: at heading 0 the camera
        // stands at the unit's x minus 25.
        camera.x = first->x - kStartingCameraBehind * std::cos(camera.heading);
        camera.y = first->y - kStartingCameraBehind * std::sin(camera.heading);
    } else if (side == 0) {
        // On a map of 2000 by 1000 metres this gives (2025, 1025), facing back towards lower x and
        // y.
        camera.x = width + kStartingCameraBehind;
        camera.y = height + kStartingCameraBehind;
        camera.heading = kAxisCornerHeading;
    } else {
        camera.x = -kStartingCameraBehind;
        camera.y = -kStartingCameraBehind;
        camera.heading = kAlliedCornerHeading;
    }
    return camera;
}

void Battle::repairUnsetCameras() {
    if (battlefield == nullptr) {
        return;
    }
    for (int32_t side = 0; side < kSides; ++side) {
        CameraRecord& camera = battlefield->cameras[static_cast<size_t>(side)];
        if (camera.viewpointLevel < 0 || camera.viewpointLevel > kHighestViewpointLevel) {
            // The replacement has level 2, which passes the test, so a repeated call leaves it
            // alone.
            camera = startingCamera(side);
        }
    }
}

void Battle::updateCommandLinks() {
    forEachUnit([](Unit& unit) { unit.findCommander(); });
}
