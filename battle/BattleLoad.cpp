#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/BattleUnitServices.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "units/Projectile.h"
#include "units/Unit.h"

void Battle::emptyLists() {
    // Units made during a tick that never joined the list are the battle's to destroy.
    tickWork.forEach([](Streamable* unit) { unit->destroy(); });
    tickWork.clear(false);
    tickWork.init();
    events.clear();
    projectiles.clear();
    pendingProjectiles.clear();
    flags.clear(true);
    flags.init();
    effects.clear(true);
    effects.init();
    clouds.clear(true);
    clouds.init();
    heardSounds.clear();
    // The units are gone: what was kept by their places in the list (the copy the units walk, the short
    // lists) must not outlive them, even where the next list happens to start and end at the same addresses.
    forgetUnitPlaces();
}

void Battle::load(std::array<std::unique_ptr<ForceGroups>, 2> groups) {
    resetContents();
    emptyLists();
    BattleShell& shell = battleShell();
    shell.showCursor(true);

    releaseMap();
    battlefield = new Battlefield;
    battlefield->load(nullptr);
    mapServices().currentMap = battlefield;
    if (!shell.operationLoaded()) {
        flags.append(new VictoryFlag(battlefield->widthMetres * 0.5f, battlefield->heightMetres * 0.5f, kLargeFlag));
    }

    finishLoading(std::move(groups));
}

void Battle::finishLoading(std::array<std::unique_ptr<ForceGroups>, 2> groups) {
    computerGroups = std::move(groups);
    computerPlanState.reset();
    for (const std::unique_ptr<ForceGroups>& side : computerGroups) {
        if (side == nullptr) {
            continue;
        }
        for (ForceGroup& group : *side) {
            // Only a damaged file names nothing, and the plan expects a unit in every entry.
            group.units.clear();
            for (const int32_t id : group.storedIds) {
                if (Unit* unit = unitById(id)) {
                    group.units.push_back(unit);
                }
            }
            group.storedIds.clear();
        }
    }
    if (setupPhase == 0) {
        forEachUnit([](Unit& unit) { unit.setupFinished(); });
    }
}

void Battle::addUnit(Unit* unit, float x, float y) {
    if (unit->category != kCategoryAircraft) {
        unit->placeNear(x, y, false, true);
        sideHasUnits[static_cast<size_t>(unit->sideNumber())] = 1;
    }
    units.append(unit);
}

Unit* Battle::firstUnitOfSide(int32_t side) const {
    for (int32_t i = 0; i < units.count(); ++i) {
        Unit* unit = units.get<Unit>(i);
        if (unit->sideNumber() == side) {
            return unit;
        }
    }
    return nullptr;
}
