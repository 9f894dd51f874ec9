#include "map/MapBattleServices.h"

#include <algorithm>

namespace {

/// The map without a battle: no units, no phase, nothing recorded.
class NoBattle : public MapBattleServices {
public:
    // Negative means no phase is being computed; mapEventAt lifts the resulting time to 0 when the
    // delay is 0.
    int32_t battleTime() const override { return -1; }
    bool inSetupPhase() const override { return false; }
    int32_t attackingSide() const override { return kNoAttacker; }
    int32_t groundCondition() const override { return kDamp; }
    int32_t weather() const override { return 0; }
    int32_t season() const override { return 0; }
    bool fogOfWar() const override { return true; }
    int32_t viewingSide() const override { return 0; }
    void recordEvent(const MapEvent& event) override { (void)event; }
    void addCollapseDust(float x, float y, bool tall, int32_t startTick) override {
        (void)x, (void)y, (void)tall, (void)startTick;
    }
    int32_t unitCount() const override { return 0; }
    MapUnitView unitView(int32_t index) const override {
        (void)index;
        return {};
    }
    bool unitHasLineOfFireTo(int32_t index, float x, float y) const override {
        (void)index, (void)x, (void)y;
        return false;
    }
    void unitFallsWithBridge(int32_t index) override { (void)index; }
    void unitCaughtInCollapse(int32_t index) override { (void)index; }
    void dropUpperFloorWaypoints(int32_t tileX, int32_t tileY) override { (void)tileX, (void)tileY; }
    MapUnit* unitAt(int32_t index) const override {
        (void)index;
        return nullptr;
    }
    int32_t indexOfUnit(const MapUnit* unit) const override {
        (void)unit;
        return -1;
    }
    // A factor of 1 leaves sight undiminished however many samples a line has.
    float sightFactorPerStep() const override { return 1.0f; }
    bool computingActionPhase() const override { return false; }
    bool lookAhead() const override { return false; }
    bool evasionProbe() const override { return false; }
    int32_t battleDate() const override { return kFirstDate; }

private:
    static constexpr int32_t kNoAttacker = 2;
    static constexpr int32_t kDamp = 2;
    static constexpr int32_t kFirstDate = 4406;
};

NoBattle noBattle;

}  // namespace

MapBattleServices* mapbattleservices::gCurrent = &noBattle;

// Only the pointer is kept, so an owner must install null or other services before destroying the
// installed ones.
void setMapBattleServices(MapBattleServices* services) {
    mapbattleservices::gCurrent = services != nullptr ? services : &noBattle;
}

MapEvent mapEventAt(int32_t kind, int32_t delay, float x, float y) {
    MapEvent event;
    event.kind = kind;
    // At battle time 120 a delay of 5 gives 125; at -1 a delay of 0 gives 0.
    event.time = std::max(0, mapBattleServices().battleTime() + delay);
    event.x = x;
    event.y = y;
    return event;
}
