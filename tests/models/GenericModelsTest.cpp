// The two generic shapes: their rows kept, their sizes, the barrel by class, the scale by side and the lean.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CallRecorder.h"
#include "models/GenericModels.h"
#include "models/ModelCheck.h"
#include "models/ModelManifest.h"

namespace {

// The tests reach the rows by their order here, rows[0] for the turreted mesh and rows[1] for the
// hull. The y of the gun pivot and of the muzzle return in the barrel test as 0.045233 and
// 0.147876.
constexpr const char* kRows = R"(
model 0 drawGenericTurretedModel
    rig full
    hull 0 1 2
    turret 4 3
    gun -
    barrel 5
    plain-strips 4
    fans 12
    footprint none
    gun-pivot -0.000540205 0.0452330 0.0835642
    muzzle -0.000540205 0.147876 0.0835642
    recoil -0.012
model 1 drawGenericHullModel
    rig fixed
    hull 2 1 c
    fans 16
    flat-fans 16
    flat-triangles 1
    footprint none
)";

// Parses the text once, at the first call, and hands out the same object from then on. The first
// test checks its error before it indexes the rows.
const ModelManifest& rows() {
    static const ModelManifest manifest = parseModelManifest(kRows);
    return manifest;
}

struct Totals {
    int32_t triangles = 0;
    int32_t points = 0;
};

// Fans and strips carry point arrays, while a flat triangle has its corners among its values and
// is counted by hand. Textured triangles and quads passed by value add nothing.
Totals totals(const CallRecorder& r) {
    Totals t;
    for (const RecordedCall& c : r.calls) {
        if (!c.points.empty()) {
            t.triangles += c.triangles;
            t.points += static_cast<int32_t>(c.points.size() / 3);
        } else if (c.name == "flat-triangle") {
            t.triangles += 1;
            t.points += 3;
        }
    }
    return t;
}

CallRecorder drawTurreted(ModelDrawState& state, float silhouette, int32_t barrelClass, bool axis) {
    CallRecorder r;
    RecordingFirer firer{r};
    drawGenericTurretedMesh(r, state, silhouette, barrelClass, axis, true, firer);
    return r;
}

TEST(GenericModels, KeepTheirRowsAndSizes) {
    ASSERT_TRUE(rows().error.empty()) << rows().error;
    for (int32_t barrelClass = 0; barrelClass < 3; ++barrelClass) {
        const auto broken = checkModelMesh(genericTurretedMesh(barrelClass), rows().rows[0]);
        // The message is built only when the check fails, so broken is read just when it holds a
        // fault.
        EXPECT_FALSE(broken) << broken->message();
    }
    const auto broken = checkModelMesh(genericHullMesh(), rows().rows[1]);
    EXPECT_FALSE(broken) << broken->message();

    ModelDrawState state;
    const Totals turreted = totals(drawTurreted(state, 1.0f, 1, true));
    // A fan or strip of n triangles takes n + 2 points, so 4 strips and 12 fans give 48 + 2 * 16 =
    // 80. The hull's 33 primitives give 76 + 2 * 33 = 142.
    EXPECT_EQ(turreted.triangles, 48);
    EXPECT_EQ(turreted.points, 80);
    CallRecorder hull;
    RecordingFirer firer{hull};
    drawModelMesh(hull, genericHullMesh(), state, true, false, firer);
    const Totals hullTotals = totals(hull);
    EXPECT_EQ(hullTotals.triangles, 76);
    EXPECT_EQ(hullTotals.points, 142);
    EXPECT_EQ(state.footprintMinX, kNoFootprint);  // no shadow for a vehicle drawn generic
    for (const RecordedCall& c : hull.calls) {
        if (!c.points.empty() && c.name != "flat-triangle" && c.name != "triangle") {
            EXPECT_TRUE(c.clip) << c.name;
        }
    }
}

TEST(GenericModels, BarrelFollowsTheClassTheFlashStays) {
    // Taken before the draws and compared after them, so a barrel length written into the middle
    // class's own table would show.
    const float kept = genericTurretedMesh(1).points[0];
    for (const auto& [barrelClass, factor] : {std::pair{0, 0.4f}, std::pair{1, 0.9f}, std::pair{2, 1.5f}}) {
        SCOPED_TRACE(barrelClass);
        ModelDrawState state;
        const CallRecorder r = drawTurreted(state, 1.0f, barrelClass, false);
        const RecordedCall* barrel = nullptr;
        const RecordedCall* flash = nullptr;
        for (const RecordedCall& c : r.calls) {
            barrel = c.name == "fan" ? &c : barrel;
            flash = c.name == "flash" ? &c : flash;
        }
        ASSERT_NE(barrel, nullptr);
        ASSERT_NE(flash, nullptr);
        ASSERT_EQ(barrel->points.size(), 18u);
        for (size_t i = 0; i < 6; ++i) {
            const float y = barrel->points[3 * i + 1];
            // Points 2 to 4 are the barrel's far end and follow the class, while the other three
            // stay at the gun pivot.
            if (i >= 2 && i <= 4) {
                EXPECT_EQ(y, kGenericBarrelLength * factor);
            } else {
                EXPECT_NEAR(y, 0.045233f, 1e-6f);  // from the gun pivot's y
            }
        }
        EXPECT_EQ(flash->values[2], 0.147876f);
    }
    EXPECT_EQ(genericTurretedMesh(1).points[0], kept);
    EXPECT_EQ(genericBarrelFactor(7), 0.9f);  // a class the tables do not hold: the middle barrel
}

TEST(GenericModels, AxisAndAlliedScalesAndTheLean) {
    ModelDrawState state;
    const CallRecorder axis = drawTurreted(state, 4.0f, 1, true);
    const CallRecorder allied = drawTurreted(state, 4.0f, 1, false);
    // The scale must come before any other call. Across, a silhouette of 4 gives 0.9 * 4 = 3.6 for
    // the axis side and 0.8 * 4 = 3.2 for the allied one.
    ASSERT_EQ(axis.calls[0].name, "scale");
    EXPECT_EQ(axis.calls[0].values, (std::vector<float>{3.6f, 3.6f, 1.8f}));
    EXPECT_EQ(allied.calls[0].values, (std::vector<float>{3.2f, 3.2f, 1.7f}));

    auto leans = [](float lean) {
        ModelDrawState s;
        s.turretLean = lean;
        // A traverse without a lean makes no rotateY, so the one counted below belongs to the
        // lean.
        s.turretTraverse = 20.0f;
        int32_t count = 0;
        for (const RecordedCall& c : drawTurreted(s, 1.0f, 1, true).calls) {
            count += c.name == "rotateY" ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(leans(0.0f), 0);
    EXPECT_EQ(leans(12.0f), 1);
}

}  // namespace
