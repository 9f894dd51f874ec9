/*
 * Checks that a snapshot of the map's changeable state is independent of the live state, can be
 * restored repeatedly and can stand in for it when saving. The fixture builds a small map with one
 * entry of each kind, and changeAsAMinuteWould then adds, removes and edits entries. The tests
 * reduce each state to a Contents value before and after these steps and compare the values, so
 * they see what the lists hold and not which objects hold it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MapFixtures.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/TerrainKind.h"

namespace {

using maptest::Tagged;

GroundMark* mark(float x, float y, float halfSize, bool crater) {
    auto* made = new GroundMark;
    made->x = x;
    made->y = y;
    made->halfSize = halfSize;
    made->crater = crater ? 1 : 0;
    return made;
}

/// The state as plain numbers, to compare one moment with another.
struct Contents {
    std::vector<float> craterXs;
    std::vector<float> scorchXs;
    std::vector<int32_t> smoke;
    std::vector<int32_t> structures;
    std::vector<uint8_t> fires;
    // Exact comparison of the floats is right here, because restored positions are copies and not
    // the result of new arithmetic.
    bool operator==(const Contents&) const = default;
};

// Smoke clouds and structures are read as Tagged, so this works only on states whose lists were
// filled with Tagged objects, as the fixture does.
Contents contentsOf(const ChangeableMapState& state) {
    Contents contents;
    for (int32_t i = 0; i < state.craters->count(); ++i) {
        contents.craterXs.push_back(state.craters->get<GroundMark>(i)->x);
    }
    for (int32_t i = 0; i < state.scorchMarks->count(); ++i) {
        contents.scorchXs.push_back(state.scorchMarks->get<GroundMark>(i)->x);
    }
    for (int32_t i = 0; i < state.smokeClouds->count(); ++i) {
        contents.smoke.push_back(state.smokeClouds->get<Tagged>(i)->value);
    }
    for (int32_t i = 0; i < state.structures->count(); ++i) {
        contents.structures.push_back(state.structures->get<Tagged>(i)->value);
    }
    contents.fires.assign(state.fireGrid.cells(), state.fireGrid.cells() + state.fireGrid.byteSize());
    return contents;
}

class ReplaySnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        maptest::flatBuiltMap(map, 3, 3);
        // The point (11, 11) falls in cell (5, 5). Woods here make the crater placed on it read as
        // kCraterWoods, unlike the one at (41, 41) on open ground.
        map.cell(5, 5) = makeCell(terrain::kWoods, 56);
        map.live.craters->append(mark(11.0f, 11.0f, 1.5f, true));
        map.live.scorchMarks->append(mark(30.0f, 30.0f, 0.5f, false));
        map.live.smokeClouds->append(new Tagged(7));
        map.live.structures->append(new Tagged(100));
        *map.live.fireGrid.cell(1, 2) = 3;
    }

    /// What a computed minute does: a new crater, a scorch mark gone, more smoke, damage, a fire.
    void changeAsAMinuteWould() {
        map.live.craters->append(mark(41.0f, 41.0f, 1.5f, true));
        map.live.scorchMarks->clear(true);
        map.live.smokeClouds->append(new Tagged(8));
        // This edits an existing object in place. A snapshot that shared its objects with the live
        // lists would change with it, which adding and removing entries alone would not reveal.
        map.live.structures->get<Tagged>(0)->value = 55;
        *map.live.fireGrid.cell(0, 0) = 1;
    }

    Battlefield map;
};

TEST_F(ReplaySnapshotTest, RestoreBringsBackTheStateBeforeTheMinuteAndKeepsTheSnapshot) {
    const Contents before = contentsOf(map.live);
    map.takeReplaySnapshot();
    changeAsAMinuteWould();
    const Contents after = contentsOf(map.live);
    // If the minute changed nothing, every comparison below would pass without proving anything.
    ASSERT_NE(after, before);
    EXPECT_EQ(contentsOf(*map.replaySnapshot), before);  // the minute's changes left the snapshot alone
    EXPECT_EQ(map.terrainKindAt(41.0f, 41.0f), terrain::kCraterOpen);

    map.restoreReplaySnapshot();
    EXPECT_EQ(contentsOf(map.live), before);
    // The same point read as a crater before the restore, so an answer kept from the earlier marks
    // would fail here.
    EXPECT_EQ(map.terrainKindAt(41.0f, 41.0f), terrain::kOpenGround);  // queries read the restored marks
    EXPECT_EQ(map.terrainKindAt(11.0f, 11.0f), terrain::kCraterWoods);
    EXPECT_TRUE(map.fireAt(30.0f, 50.0f, nullptr));

    // The playback changes the restored state again; the snapshot stays for a second restore.
    ASSERT_TRUE(map.replaySnapshot.has_value());
    // The restore has to copy the objects. If it handed over the snapshot's own, the second round
    // of changes would spoil the snapshot.
    EXPECT_NE(map.live.craters->at(0), map.replaySnapshot->craters->at(0));
    changeAsAMinuteWould();
    EXPECT_EQ(contentsOf(map.live), after);
    map.restoreReplaySnapshot();
    EXPECT_EQ(contentsOf(map.live), before);
}

TEST_F(ReplaySnapshotTest, ANewSnapshotReplacesTheOldOne) {
    map.takeReplaySnapshot();
    changeAsAMinuteWould();
    // This state differs from the first snapshot, so the final comparison fails if the older one
    // is restored.
    const Contents second = contentsOf(map.live);
    map.takeReplaySnapshot();
    map.live.craters->clear(true);
    map.restoreReplaySnapshot();
    EXPECT_EQ(contentsOf(map.live), second);
}

TEST_F(ReplaySnapshotTest, RestoreBeforeAnySnapshotChangesNothing) {
    const Contents now = contentsOf(map.live);
    map.restoreReplaySnapshot();
    EXPECT_EQ(contentsOf(map.live), now);
    EXPECT_FALSE(map.replaySnapshot.has_value());
}

TEST_F(ReplaySnapshotTest, SavingFromTheSnapshotStoresTheStateBeforeTheMinute) {
    map.saveFromSnapshot();
    // Comparing addresses shows that the live state itself is returned and not an equal copy. The
    // request to save from a snapshot is harmless while there is none.
    EXPECT_EQ(&map.stateToSave(), &map.live);  // no snapshot yet: the live state is all there is
    map.takeReplaySnapshot();
    const Contents before = contentsOf(map.live);
    changeAsAMinuteWould();
    EXPECT_EQ(contentsOf(map.stateToSave()), before);
    // Asking for the state to save does not use up the request, so the flag is cleared by hand to
    // get back to the live state while the snapshot still exists.
    map.savingFromSnapshot = false;
    EXPECT_EQ(&map.stateToSave(), &map.live);
}

}  // namespace
