// The indexes by tile that the terrain queries and the structure look-ups go through: whatever the list
// holds and however it changed, they answer as a walk over the whole list in list order would.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "FakeBattle.h"
#include "MapFixtures.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapObjectList.h"
#include "map/Structure.h"
#include "map/TileBuckets.h"

namespace {

using maptest::FakeBattle;
using maptest::setCodes;

const GroundMark* firstCoveringByWalk(const MapObjectList& marks, float x, float y) {
    for (int32_t k = 0; k < marks.count(); ++k) {
        if (marks.at(k)->covers(x, y)) {
            return marks.at(k);
        }
    }
    return nullptr;
}

GroundMark* markAt(float x, float y, float halfSize) {
    auto* mark = new GroundMark;
    mark->x = x;
    mark->y = y;
    mark->halfSize = halfSize;
    return mark;
}

/// A mark of a kind the list must cope with: most near the low corner of the map, some on the far edge of
/// the largest map, off it, enormous, of no size or of no number.
GroundMark* randomMark() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    switch (randomBelow(12)) {
        case 0:
            return markAt(randomScaled(40.0f) - 20.0f, randomScaled(40.0f) - 20.0f, randomScaled(3.0f));
        case 1:
            return markAt(4990.0f + randomScaled(20.0f), randomScaled(200.0f), randomScaled(6.0f));
        case 2:
            return markAt(randomScaled(200.0f), randomScaled(200.0f), 100.0f + randomScaled(3000.0f));
        case 3:
            return markAt(randomScaled(200.0f), randomScaled(200.0f), -randomScaled(2.0f));
        case 4:
            return markAt(randomScaled(200.0f), randomScaled(200.0f), randomBelow(2) == 0 ? nan : 0.0f);
        case 5:
            return markAt(-1e30f, 1e30f, 1e30f);
        default:
            return markAt(randomScaled(200.0f), randomScaled(200.0f), randomScaled(8.0f));
    }
}

TEST(MarkIndex, AnswersAsAWalkOverTheListThroughAppendsRemovalsClearsAndCopies) {
    seedRandom(5);
    MapObjectList marks;
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t change = randomBelow(20);
        if (round % 7 == 3) {
            marks.reserve(round);  // room made ahead changes no answer
        }
        if (change == 0) {
            marks.clear(true);
        } else if (change < 5 && !marks.empty()) {
            marks.remove(marks.at(randomBelow(marks.count())), true);
        } else {
            for (int32_t n = randomBelow(30); n >= 0; --n) {
                marks.append(randomMark());
            }
        }
        std::vector<std::pair<float, float>> points = {{-0.0f, 0.0f}, {-30.0f, 5.0f}, {5000.0f, 10.0f},
                                                       {1e30f, -1e30f}, {std::nanf(""), 3.0f}};
        for (int32_t k = 0; k < marks.count(); ++k) {
            // The edges of a square belong to it, so they are where an index by tile could go wrong.
            const GroundMark& m = *marks.at(k);
            points.emplace_back(m.x - m.halfSize, m.y + m.halfSize);
            points.emplace_back(m.x + m.halfSize, m.y - m.halfSize);
            points.emplace_back(std::nextafter(m.x + m.halfSize, 1e38f), m.y);
        }
        for (int32_t k = 0; k < 300; ++k) {
            points.emplace_back(randomScaled(260.0f) - 30.0f, randomScaled(260.0f) - 30.0f);
        }
        const MapObjectList& list = marks;
        MapObjectList* copy = marks.clone();
        for (const auto& [x, y] : points) {
            const GroundMark* expected = firstCoveringByWalk(list, x, y);
            ASSERT_EQ(list.firstCovering(x, y, [](const GroundMark&) { return true; }), expected)
                << "round " << round << " at " << x << ", " << y;
            const GroundMark* copied = copy->firstCovering(x, y, [](const GroundMark&) { return true; });
            ASSERT_EQ(copied == nullptr, expected == nullptr) << x << ", " << y;
        }
        copy->destroy();
    }
}

TEST(TileIndex, SmallBoxesFarOffTheGridAreFoundOnlyAtTheirOwnPoints) {
    TileBuckets index;
    const auto any = [](int32_t) { return true; };
    // Boxes a few metres across, but so far out that their tile numbers overflow an integer.
    index.add(0, 1e30f, 1e30f, 1e30f, 1e30f);
    index.add(1, -1e30f, 5.0f, -1e30f, 6.0f);
    index.add(2, 3e9f, -3e9f, 3e9f, -3e9f);
    index.add(3, 10.0f, 10.0f, 12.0f, 12.0f);
    EXPECT_EQ(index.firstMatch(1e30f, 1e30f, any), 0);
    EXPECT_EQ(index.firstMatch(-1e30f, 5.5f, any), 1);
    EXPECT_EQ(index.firstMatch(3e9f, -3e9f, any), 2);
    EXPECT_EQ(index.firstMatch(11.0f, 11.0f, any), 3);
    EXPECT_EQ(index.firstMatch(4999.0f, 4999.0f, any), -1);
    EXPECT_EQ(index.firstMatch(0.0f, 5.5f, any), -1);
}

TEST(TileIndex, RowsFiledLaterKeepTheEarlierFilingsAndRowsNotYetReachedHoldNone) {
    TileBuckets index;
    const auto any = [](int32_t) { return true; };
    index.add(0, 10.0f, 10.0f, 12.0f, 12.0f);
    EXPECT_EQ(index.firstMatch(2001.0f, 11.0f, any), -1);
    index.add(1, 2000.0f, 10.0f, 2002.0f, 12.0f);
    index.add(2, 4970.0f, 10.0f, 4999.0f, 12.0f);  // the last row of tiles
    index.add(3, -5000.0f, -5000.0f, 5000.0f, 5000.0f);
    EXPECT_EQ(index.firstMatch(11.0f, 11.0f, any), 0);
    EXPECT_EQ(index.firstMatch(2001.0f, 11.0f, any), 1);
    EXPECT_EQ(index.firstMatch(4990.0f, 11.0f, any), 2);
    EXPECT_EQ(index.firstMatch(3000.0f, 11.0f, any), 3);
}

TEST(MarkIndex, TheFirstMarkInListOrderWinsAndTheFilterPassesOverMarks) {
    MapObjectList marks;
    GroundMark* big = markAt(50.0f, 50.0f, 9.0f);
    GroundMark* small = markAt(50.0f, 50.0f, 1.0f);
    marks.append(big);
    marks.append(small);
    EXPECT_EQ(marks.firstCovering(50.0f, 50.0f, [](const GroundMark&) { return true; }), big);
    EXPECT_EQ(marks.firstCovering(50.0f, 50.0f, [&](const GroundMark& m) { return &m != big; }), small);
    // Removing the first moves the last into its slot: the small mark comes first now.
    marks.remove(big, true);
    EXPECT_EQ(marks.firstCovering(50.5f, 50.5f, [](const GroundMark&) { return true; }), small);
    EXPECT_EQ(marks.firstCovering(55.0f, 50.0f, [](const GroundMark&) { return true; }), nullptr);
}

TEST(MarkIndex, AFullListTakesNoMoreMarks) {
    MapObjectList marks;
    for (int32_t k = 0; k < MapObjectList::kMostMarks; ++k) {
        ASSERT_TRUE(marks.append(markAt(static_cast<float>(k % 1000), static_cast<float>(k / 1000), 0.4f)));
    }
    GroundMark* extra = markAt(1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(marks.append(extra));
    EXPECT_EQ(marks.count(), MapObjectList::kMostMarks);
    EXPECT_FALSE(marks.contains(extra));
    extra->destroy();
}

/// The structure the map's look-ups would find walking their list: the strict hit test over the whole list
/// first, then the widened one.
const Structure* structureAtByWalk(const Battlefield& map, float x, float y) {
    const PointerList& list = *map.live.structures;
    for (bool widen : {false, true}) {
        for (int32_t k = 0; k < list.count(); ++k) {
            if (list.get<Structure>(k)->contains(map, x, y, widen)) {
                return list.get<Structure>(k);
            }
        }
    }
    return nullptr;
}

const Structure* structureAtTileByWalk(const Battlefield& map, int32_t tileX, int32_t tileY) {
    const PointerList& list = *map.live.structures;
    for (int32_t k = 0; k < list.count(); ++k) {
        const Structure* s = list.get<Structure>(k);
        if (s->tileX == tileX && s->tileY == tileY) {
            return s;
        }
    }
    return nullptr;
}

void expectLookUpsAgreeWithTheList(const Battlefield& map) {
    const float margin = 6.0f;
    for (float x = -margin; x <= map.widthMetres + margin; x += 0.7f) {
        for (float y = -margin; y <= map.heightMetres + margin; y += 0.7f) {
            ASSERT_EQ(map.structureAt(x, y), structureAtByWalk(map, x, y)) << x << ", " << y;
        }
    }
    for (int32_t tx = -2; tx <= map.tilesX + 2; ++tx) {
        for (int32_t ty = -2; ty <= map.tilesY + 2; ++ty) {
            ASSERT_EQ(map.structureAtTile(tx, ty), structureAtTileByWalk(map, tx, ty)) << tx << ", " << ty;
        }
    }
}

/// Buildings of every kind, bridges in both directions with their spans, some of them fallen.
void buildTown(Battlefield& map, int32_t seed) {
    seedRandom(seed);
    ASSERT_TRUE(map.allocateGrids(9, 7));
    for (int32_t x = 0; x < map.tilesX; ++x) {
        for (int32_t y = 0; y < map.tilesY; ++y) {
            const int32_t pick = randomBelow(5);
            setCodes(map, x, y, pick == 0 ? 0 : pick < 4 ? 59 + randomBelow(32) : 91 + randomBelow(8));
        }
    }
    map.buildFromTileCodes(true);
    PointerList& list = *map.live.structures;
    for (int32_t k = 0; k < list.count(); k += 3) {
        list.get<Structure>(k)->collapse(map, false, false, 0);
    }
}

TEST(StructureIndex, LookUpsAgreeWithTheListAfterBuildsRebuildsAndSnapshots) {
    FakeBattle battle;
    Battlefield map;
    buildTown(map, 3);
    ASSERT_GT(map.live.structures->count(), 20);
    expectLookUpsAgreeWithTheList(map);

    // A snapshot put back is a new list of the same structures.
    map.takeReplaySnapshot();
    map.restoreReplaySnapshot();
    expectLookUpsAgreeWithTheList(map);

    // Another town in the same list, possibly of the same length.
    buildTown(map, 4);
    expectLookUpsAgreeWithTheList(map);
}

}  // namespace
