#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "map/MapBattleServices.h"
#include "map/MapUnit.h"

namespace maptest {

/// The battle as the map sees it, set by the test; it records what the map asks of it, and installs
/// itself for its lifetime.
class FakeBattle : public MapBattleServices {
public:
    struct Dust {
        float x, y;
        bool tall;
        int32_t startTick;
    };

    FakeBattle() { setMapBattleServices(this); }
    ~FakeBattle() override { setMapBattleServices(nullptr); }
    FakeBattle(const FakeBattle&) = delete;
    FakeBattle& operator=(const FakeBattle&) = delete;

    int32_t battleTime() const override { return time; }
    bool inSetupPhase() const override { return setupPhase; }
    int32_t attackingSide() const override { return attacker; }
    int32_t groundCondition() const override { return ground; }
    int32_t weather() const override { return weatherValue; }
    int32_t season() const override { return seasonValue; }
    bool fogOfWar() const override { return fog; }
    int32_t viewingSide() const override { return viewer; }
    void recordEvent(const MapEvent& event) override { events.push_back(event); }
    void addCollapseDust(float x, float y, bool tall, int32_t startTick) override {
        dust.push_back({x, y, tall, startTick});
    }
    /// The longer of the two unit lists: the views and the units stand for the same list.
    int32_t unitCount() const override { return static_cast<int32_t>(std::max(units.size(), unitList.size())); }
    MapUnitView unitView(int32_t index) const override {
        return static_cast<size_t>(index) < units.size() ? units[static_cast<size_t>(index)] : MapUnitView{};
    }
    bool unitHasLineOfFireTo(int32_t index, float x, float y) const override {
        (void)x, (void)y;
        return lineOfFire.empty() || lineOfFire[static_cast<size_t>(index)];
    }
    void unitFallsWithBridge(int32_t index) override { fellWithBridge.push_back(index); }
    void unitCaughtInCollapse(int32_t index) override { caughtInCollapse.push_back(index); }
    void dropUpperFloorWaypoints(int32_t tileX, int32_t tileY) override {
        waypointTiles.emplace_back(tileX, tileY);
    }
    MapUnit* unitAt(int32_t index) const override {
        return index >= 0 && static_cast<size_t>(index) < unitList.size() ? unitList[static_cast<size_t>(index)]
                                                                           : nullptr;
    }
    int32_t indexOfUnit(const MapUnit* unit) const override {
        const auto found = std::find(unitList.begin(), unitList.end(), unit);
        return found == unitList.end() ? -1 : static_cast<int32_t>(found - unitList.begin());
    }
    float sightFactorPerStep() const override { return sightFactor; }
    bool computingActionPhase() const override { return computing; }
    bool lookAhead() const override { return lookingAhead; }
    bool evasionProbe() const override { return probingEvasion; }
    int32_t battleDate() const override { return date; }
    bool isOperationMap(const Battlefield& map) const override { return &map == operationMap; }
    int32_t screenWidth() const override { return screenPixels; }
    bool cameraShakeOn() const override { return cameraShake; }
    bool hideRoofsOn() const override { return hideRoofs; }
    bool occupiedBuildingTransparencyOn() const override { return transparency; }
    bool hardware3D() const override { return hardwareDevice; }
    void unitApparentPosition(const MapUnit& unit, int32_t side, float& x, float& y, float& z) const override {
        (void)unit, (void)side;
        x += apparentShift;
        y += apparentShift;
        z = apparentHeight;
    }

    /// The recorded events of one kind.
    std::vector<MapEvent> eventsOfKind(int32_t kind) const {
        std::vector<MapEvent> out;
        for (const MapEvent& e : events) {
            if (e.kind == kind) {
                out.push_back(e);
            }
        }
        return out;
    }

    int32_t time = 100;
    bool setupPhase = false;
    int32_t attacker = 1;
    int32_t ground = 2;
    int32_t weatherValue = 0;
    int32_t seasonValue = 1;
    bool fog = true;
    int32_t viewer = 0;
    std::vector<MapUnitView> units;
    std::vector<bool> lineOfFire;  ///< by unit; empty: every unit has it
    std::vector<MapUnit*> unitList;  ///< the units themselves, by list index (not owned)
    float sightFactor = 1.0f;
    bool computing = false;
    bool lookingAhead = false;
    bool probingEvasion = false;
    int32_t date = 4406;  ///< YYMM
    const Battlefield* operationMap = nullptr;  ///< the map that is the operation's (not owned)
    int32_t screenPixels = 1024;
    bool cameraShake = false;
    bool hideRoofs = false;
    bool transparency = false;  ///< "Occupied Building Transparency"
    bool hardwareDevice = true;
    float apparentShift = 0.0f;   ///< how far off each side believes units are, metres in x and y
    float apparentHeight = 0.0f;  ///< the height at which units are believed to stand

    std::vector<MapEvent> events;
    std::vector<Dust> dust;
    std::vector<int32_t> fellWithBridge;
    std::vector<int32_t> caughtInCollapse;
    std::vector<std::pair<int32_t, int32_t>> waypointTiles;
};

}  // namespace maptest
