/*
 * Stands in for a unit when the map asks about position, side, category, fortification or movement
 * class. Each answer comes straight from a public field that a test may change between two calls,
 * and spot questions are also recorded.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "map/MapUnit.h"

namespace maptest {

/// A unit as the map reads it, every answer set by the test.
class FakeUnit : public MapUnit {
public:
    FakeUnit() = default;
    FakeUnit(float px, float py, int32_t cat = kInfantryCategory) : x(px), y(py), category(cat) {}

    float mapX() const override { return x; }
    float mapY() const override { return y; }
    int32_t mapCategory() const override { return category; }
    int32_t mapSide() const override { return side; }
    bool mapActive() const override { return active; }
    int32_t mapLastMovedTick() const override { return lastMovedTick; }
    bool mapBurning() const override { return burning; }
    float mapSizeFigure() const override { return sizeFigure; }
    int32_t mapFortificationKind() const override { return fortificationKind; }
    // Only the lowest bit picks the slot, so any viewer number stays inside the array; viewer 2
    // reads slot 0.
    int32_t mapSpottedLevelFor(int32_t viewer) const override { return spottedLevel[viewer & 1]; }
    // Records the question before answering, and gives the same answer for every spot and either
    // kind of check.
    bool isValidSpot(float px, float py, bool fireCheck) override {
        spotsAsked.push_back({px, py, fireCheck});
        return validSpots;
    }
    int32_t movementClass() const override { return moveClass; }

    struct SpotQuestion {
        float x, y;
        bool fireCheck;
    };

    float x = 0.0f;
    float y = 0.0f;
    int32_t category = kInfantryCategory;
    int32_t side = 0;
    bool active = true;
    int32_t lastMovedTick = -1;
    bool burning = false;
    float sizeFigure = 0.0f;
    // The cost grid tests use 4 for an antipersonnel field and 5 for an antitank one.
    int32_t fortificationKind = -1;
    int32_t spottedLevel[2] = {0, 0};  ///< by viewing side number
    bool validSpots = true;
    int32_t moveClass = 0;
    std::vector<SpotQuestion> spotsAsked;
};

}  // namespace maptest
