// What the units' sight questions answer over woods and in any order: a line of sight that falls below 0.3
// is blocked for every question that traces it (line of fire, the hull-down view, exposure, exposure from
// above, the sight range), and one pair's questions answer alike whichever was asked first, though they
// share the visibility cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "FakeUnitBattle.h"
#include "UnitTestUnits.h"
#include "app/toolkit/Random.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kBazookaTeam = 20;
constexpr int32_t kSherman = unittest::kSherman;
constexpr int32_t kAmerican = 0;
constexpr int32_t kGerman = 6;
/// Below this share a line counts as blocked.
constexpr float kBlocked = 0.3f;
/// The visibility cache keeps a fraction in steps of 1 / 65000.
constexpr float kCacheStep = 1.0f / 65000.0f;
/// How high above the viewer the line from above starts.
constexpr float kAbove = 10.0f;

/// How much of the line between two points stays open when it is walked to its end.
float unstoppedTrace(const Battlefield& map, float x0, float y0, float z0, float x1, float y1, float z1) {
    float visibility = 0.0f;
    float distance = 0.0f;
    map.traceLineOfSight(false, false, false, x0, y0, z0, x1, y1, z1, visibility, distance, nullptr, nullptr,
                         nullptr);
    return visibility;
}

TEST(SightAnswers, BehindWoodsEveryAnswerIsNothingOnceTheLineFallsBelowThreeTenths) {
    FixtureTables tables;
    // A tank looks east 100 m along y = 100 at a squad and at a tank; the wood begins 20 m in front of it.
    const struct {
        float depth;
        bool blocked;  ///< 0.91 a 2 m sample of woods: 0.62, 0.39, 0.15, 0.06 of the line left
    } cases[] = {{10.0f, false}, {20.0f, false}, {40.0f, true}, {60.0f, true}};
    for (const auto& c : cases) {
        const float depth = c.depth;
        SCOPED_TRACE("woods " + std::to_string(static_cast<int32_t>(depth)) + " m deep");
        FakeUnitBattle battle(20, 20);
        battle.paint(120.0f, 80.0f, 120.0f + depth, 120.0f, terrain::kWoods);
        auto* viewer = battle.make<Vehicle>(kSherman, kAmerican, 100.0f, 100.0f);
        auto* squad = battle.make<InfantryUnit>(kRifleSquad, kGerman, 200.0f, 100.0f);
        squad->spottedLevel = 0;
        const float eye = viewer->centreHeight();
        const float line =
            unstoppedTrace(battle.map, viewer->x, viewer->y, eye, squad->x, squad->y, squad->centreHeight());
        const float above = unstoppedTrace(battle.map, viewer->x, viewer->y, eye + kAbove, squad->x, squad->y,
                                           squad->centreHeight());
        const bool blocked = line < kBlocked;
        ASSERT_EQ(blocked, c.blocked) << line;

        float fraction = -1.0f;
        EXPECT_EQ(viewer->hasLineOfFireTo(*squad, &fraction), !blocked);
        if (blocked) {
            EXPECT_EQ(fraction, 0.0f);
        } else {
            EXPECT_NEAR(fraction, line, kCacheStep);
        }
        const float exposure = squad->exposure(viewer->x, viewer->y, eye, 0, false, true, 0);
        EXPECT_EQ(exposure == 0.0f, blocked) << exposure;
        const float fromAbove = squad->exposure(viewer->x, viewer->y, eye, 0, true, true, 0);
        EXPECT_EQ(fromAbove == 0.0f, above < kBlocked) << fromAbove << " from above over " << above;
        battle.map.freeVisibilityCache();
        EXPECT_EQ(squad->sightRangeFor(*viewer) == 0.0f, blocked) << "spotted";

        // The hull-down test of a tank behind the wood traces the same line and keeps what it found.
        battle.map.freeVisibilityCache();
        auto* tank = battle.make<Vehicle>(kSherman, kGerman, 200.0f, 100.0f);
        tank->isHullDownTo(*viewer);
        bool seen = false;
        float kept = -1.0f;
        bool known = false;
        const bool stored = battle.map.cachedLineOfSight(viewer, tank, seen, &kept, &known, nullptr);
        if (blocked) {
            EXPECT_FALSE(stored && seen) << "the hull-down view sees through " << line;
        } else {
            ASSERT_TRUE(stored);
            EXPECT_TRUE(seen && known);
            EXPECT_NEAR(kept, line, kCacheStep);
        }
        fraction = -1.0f;
        EXPECT_EQ(viewer->hasLineOfFireTo(*tank, &fraction), !blocked) << "after the hull-down test";
        EXPECT_EQ(fraction == 0.0f, blocked);
    }
}

/// One answer of each question a pair of units asks of the other.
struct Answers {
    bool lineOfFire = false;
    float fraction = -1.0f;
    bool hullDown = false;
    float sightRange = -1.0f;
    float hitChance = -1.0f;
};

enum Question { kLineOfFire, kHullDown, kSpotting, kHitChance, kQuestions };

/// Asks the shooter's question of the target, from the same draws of the random generator each time.
void ask(Question question, Unit& shooter, Vehicle& target, Answers& answers) {
    seedRandom(77);
    switch (question) {
        case kLineOfFire:
            answers.lineOfFire = shooter.hasLineOfFireTo(target, &answers.fraction);
            break;
        case kHullDown:
            answers.hullDown = target.isHullDownTo(shooter);
            break;
        case kSpotting:
            answers.sightRange = target.sightRangeFor(shooter);
            break;
        case kHitChance:
            answers.hitChance = shooter.hitChance(kAmmoAp, 0, target, false);
            break;
        case kQuestions:
            break;
    }
}

TEST(SightAnswers, EachQuestionOfAPairAnswersAsAskedAloneWhateverWasAskedBefore) {
    FixtureTables tables;
    FakeUnitBattle battle(30, 30);
    seedRandom(1944);
    // Woods and rises strewn over the map, then shooters and tanks at seeded places.
    for (int32_t i = 0; i < 40; ++i) {
        const float x = randomScaled(560.0f);
        const float y = randomScaled(560.0f);
        battle.paint(x, y, x + 8.0f + randomScaled(40.0f), y + 8.0f + randomScaled(40.0f),
                     i % 3 == 0 ? terrain::kBrush : terrain::kWoods);
    }
    std::vector<Unit*> shooters;
    std::vector<Vehicle*> tanks;
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t row = i % 3 == 0 ? kRifleSquad : i % 3 == 1 ? kBazookaTeam : -1;
        const float x = 20.0f + randomScaled(260.0f);
        const float y = 20.0f + randomScaled(560.0f);
        shooters.push_back(row >= 0 ? static_cast<Unit*>(battle.make<InfantryUnit>(row, kAmerican, x, y))
                                    : battle.make<Vehicle>(kSherman, kAmerican, x, y));
        tanks.push_back(battle.make<Vehicle>(kSherman, kGerman, 320.0f + randomScaled(260.0f),
                                             20.0f + randomScaled(560.0f)));
    }
    for (Vehicle* tank : tanks) {
        tank->spottedLevel = 2;
    }

    std::array<Question, kQuestions> order{kLineOfFire, kHullDown, kSpotting, kHitChance};
    int32_t blockedPairs = 0;
    int32_t seenPairs = 0;
    for (Unit* shooter : shooters) {
        for (Vehicle* tank : tanks) {
            Answers alone;
            for (const Question q : order) {
                battle.map.freeVisibilityCache();
                ask(q, *shooter, *tank, alone);
            }
            (alone.lineOfFire ? seenPairs : blockedPairs) += 1;
            std::sort(order.begin(), order.end());
            do {
                battle.map.freeVisibilityCache();
                Answers asked;
                std::string sequence;
                for (const Question q : order) {
                    ask(q, *shooter, *tank, asked);
                    sequence += std::to_string(q);
                }
                SCOPED_TRACE("pair at " + std::to_string(shooter->x) + "," + std::to_string(shooter->y) +
                             " -> " + std::to_string(tank->x) + "," + std::to_string(tank->y) +
                             ", questions " + sequence);
                EXPECT_EQ(asked.lineOfFire, alone.lineOfFire);
                EXPECT_EQ(asked.fraction, alone.fraction);
                EXPECT_EQ(asked.hullDown, alone.hullDown);
                EXPECT_EQ(asked.sightRange, alone.sightRange);
                EXPECT_EQ(asked.hitChance, alone.hitChance);
            } while (std::next_permutation(order.begin(), order.end()));
        }
    }
    // The set holds lines both open and blocked.
    EXPECT_GT(blockedPairs, 3);
    EXPECT_GT(seenPairs, 3);
}

}  // namespace
