#include "battle/Battle.h"

#include <cassert>
#include <cmath>

#include "battle/BattleUnitServices.h"
#include "map/MapGeometry.h"
#include "units/Projectile.h"
#include "units/Unit.h"

namespace {

Battle* theBattle = nullptr;

/// The share of visibility left at the visibility distance.
constexpr double kVisibilityLeft = 0.09;

}  // namespace

Battle::Battle()
    : season(seasonOfDate(kDefaultBattleDate)),
      visibilityFactor(static_cast<float>(std::exp(std::log(kVisibilityLeft) / kClearDayVisibility))),
      services_(std::make_unique<BattleUnitServices>(*this)) {
    assert(theBattle == nullptr && "at most one battle exists");
    flags.init();
    tickWork.init();
    tickWork.disownItems();
    effects.init();
    clouds.init();
    theBattle = this;
    setUnitServices(services_.get());
    setMapBattleServices(services_.get());
}

Battle::~Battle() {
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
    selectedUnit = unit;
    selectionIndex = -1;
}

void Battle::updateCommandLinks() {
    forEachUnit([](Unit& unit) { unit.findCommander(); });
}
