#pragma once
// For the tests of target choice and target orders: kinds whose reach and aim the test sets, and a table of
// scores that the search takes instead of the fuzzy scoring, so that the search is tested on its own.
#include <cstdint>
#include <map>
#include <utility>

#include "map/ComputationObserver.h"
#include "units/InfantryUnit.h"
#include "units/TargetSearch.h"
#include "units/Vehicle.h"

namespace unittest {

/// A kind whose reach, position and aim the test sets.
template <class Kind>
class Armed : public Kind {
public:
    bool isWithinReach(float distance, int32_t, float factor) override { return distance <= reach * factor; }
    bool canFireFromPosition(float, float) override { return fromPosition; }
    bool canFireAtUnit(Unit&) override { return true; }
    bool canFireAtPoint(float, float) override { return pointFire; }
    bool isArtillerySpotter() override { return spotter || Kind::isArtillerySpotter(); }
    float reach = 1000.0f;
    bool fromPosition = true;
    bool pointFire = true;
    bool spotter = false;
};
using ArmedTank = Armed<Vehicle>;
using ArmedSquad = Armed<InfantryUnit>;

/// Scores by target and ammunition kind; 0 for anything not set. Installed for its lifetime.
class ScoreTable : public ComputationObserver {
public:
    ScoreTable() { setComputationObserver(this); }
    ~ScoreTable() override { setComputationObserver(nullptr); }
    ScoreTable(const ScoreTable&) = delete;
    ScoreTable& operator=(const ScoreTable&) = delete;
    bool replayTargetScore(Unit& shooter, Unit& target, int32_t kind, float& score) override {
        (void)shooter;
        ++calls;
        const auto found = scores.find({&target, kind});
        score = found != scores.end() ? found->second : 0.0f;
        return true;
    }
    void set(const Unit* target, int32_t kind, float value) { scores[{target, kind}] = value; }
    std::map<std::pair<const Unit*, int32_t>, float> scores;
    int32_t calls = 0;
};

}  // namespace unittest
