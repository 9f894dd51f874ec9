/*
 * Checks the figure generator from its body text to the finished tables. The FigureBody tests give
 * short texts to parseBody and look at the vertices, texture coordinates or error it returns; the
 * manifest cases pass the same limb text on through parseManifest and checkAgainstManifest. The
 * FigureTables tests parse nothing: they read the tables that FigureTables.h offers and compare
 * triangle counts, chosen coordinates and extents with numbers written out here. A change to the
 * figure's data can therefore fail the second group while the first still passes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "FigureTables.h"
#include "tools/figgen/FigureBody.h"

namespace {

// A failed parse is recorded with EXPECT because ASSERT cannot be used in a function that returns
// a value. The caller goes on with whatever body was filled, so a test that indexes parts does
// well to assert their number first.
figgen::Body bodyOf(const std::string& text) {
    figgen::Body body;
    std::string error;
    EXPECT_TRUE(figgen::parseBody(text, "figure.txt", body, error)) << error;
    return body;
}

// Gives the first parse error if either text is refused, otherwise the finding of the comparison,
// which is empty when body and manifest agree. A case can thus expect a message from either stage:
// "cone 3" already fails in parseManifest, "strip 8" only in the comparison.
std::string checked(const std::string& bodyText, const std::string& manifestText) {
    figgen::Body body;
    std::vector<figgen::ManifestPart> manifest;
    std::string error;
    if (!figgen::parseBody(bodyText, "figure.txt", body, error) ||
        !figgen::parseManifest(manifestText, "manifest.txt", manifest, error)) {
        return error;
    }
    return figgen::checkAgainstManifest(body, manifest);
}

constexpr const char* kLimb =
    "ring low 0 0 -10 2 2 0 360 0 0 1\n"
    "ring high 0 0 0 3 3 0 360 1 0 1\n"
    "part limb textured\n"
    "strip 6 tube low high\n"
    "fan 3 cap high 0 0 4 0.5 1\n"
    "fan 3 cap low 0 0 -14 0.5 0\n";

TEST(FigureBody, TubesAlternateBetweenTheirRingsAndCapsWindClockwiseFromOutside) {
    const figgen::Body body = bodyOf(kLimb);
    ASSERT_EQ(body.parts.size(), 1u);
    const auto& p = body.parts[0].primitives;
    ASSERT_EQ(p.size(), 3u);
    // A strip of 6: 8 vertices, 4 on each ring, the first ring first, closed round the full turn.
    ASSERT_EQ(p[0].xyz.size(), 8u);
    // Even vertices come from the ring named first, at z -10, and odd ones from the second, at z
    // 0.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(p[0].xyz[i][2], i % 2 == 0 ? -10.0f : 0.0f) << i;
    }
    // Vertices 0 and 6 are the first and last of the low ring. Four points over 360 degrees are
    // 120 degrees apart, so the last falls back on the first at x = 2 and leaves no gap.
    EXPECT_NEAR(p[0].xyz[0][0], 2.0f, 1e-5f);
    EXPECT_NEAR(p[0].xyz[6][0], 2.0f, 1e-5f);
    // Vertex 2 is the low ring's second point, a third of the way round: 120 degrees is 2.0943951
    // radians, so x is 2 * cos = -1 and u is 1/3.
    EXPECT_NEAR(p[0].xyz[2][0], 2.0f * std::cos(2.0943951f), 1e-5f);
    EXPECT_FLOAT_EQ(p[0].uv[2][0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(p[0].uv[1][1], 1.0f);
    // Caps: the apex first; a rim under its apex is walked backwards, a rim above it forwards.
    ASSERT_EQ(p[1].xyz.size(), 5u);
    // The u values tell which way the rim was walked. Index 1 is the first rim vertex and index 4
    // the last, so u from 1 to 0 is the backward walk of the top cap, and 0 to 1 the forward walk
    // of the bottom one.
    EXPECT_FLOAT_EQ(p[1].xyz[0][2], 4.0f);
    EXPECT_FLOAT_EQ(p[1].uv[1][0], 1.0f);
    EXPECT_FLOAT_EQ(p[1].uv[4][0], 0.0f);
    EXPECT_FLOAT_EQ(p[2].uv[1][0], 0.0f);
    EXPECT_FLOAT_EQ(p[2].uv[4][0], 1.0f);
    // Seen from above, the top cap's first triangle turns clockwise.
    const auto& a = p[1].xyz[0];
    const auto& b = p[1].xyz[1];
    const auto& c = p[1].xyz[2];
    // The z part of the cross product of the edges a-b and a-c, negative for a clockwise turn seen
    // from +z. Here a is above (0, 0), b is (3, 0) and c, at 240 degrees, is about (-1.5, -2.6),
    // which gives 3 * -2.6 - 0 = -7.8.
    const float turn = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    EXPECT_LT(turn, 0.0f);
}

// In r@90:180 the first number is the start and the second the sweep, not the end. Two triangles
// put rim points at 90, 180 and 270 degrees, and with the apex that makes 4 vertices. Their u
// stays that of the whole ring, 90/360 = 0.25 and 270/360 = 0.75, instead of starting again at 0
// for the arc.
TEST(FigureBody, AnArcOfARingKeepsItsTextureByAngle) {
    const figgen::Body body = bodyOf(
        "ring r 0 0 0 1 1 0 360 0.5 0 1\n"
        "part cap textured\n"
        "fan 2 cap r@90:180 0 0 -1 0.5 0.5\n");
    const auto& fan = body.parts[0].primitives[0];
    ASSERT_EQ(fan.xyz.size(), 4u);
    EXPECT_NEAR(fan.xyz[1][1], 1.0f, 1e-5f);   // 90 degrees: the front
    EXPECT_NEAR(fan.xyz[2][0], -1.0f, 1e-5f);  // 180 degrees: the left
    EXPECT_NEAR(fan.xyz[3][1], -1.0f, 1e-5f);  // 270 degrees: the back
    EXPECT_FLOAT_EQ(fan.uv[1][0], 0.25f);
    EXPECT_FLOAT_EQ(fan.uv[3][0], 0.75f);
}

TEST(FigureBody, BadLinesAreNamedWithTheirLine) {
    const struct {
        const char* text;
        int line;
        const char* error;
    } cases[] = {
        {"part a textured\nstrip 2 tube x y\n", 2, "no ring \"x\""},
        {"strip 2 points 0 0 0 ; 1 0 0 ; 0 1 0 ; 1 1 0\n", 1, "before the first part"},
        {"part a flat\nstrip 2 points 0 0 0 ; 1 0 0 ; 0 1 0\n", 2, "expected 4 points of 3 numbers, found 9"},
        {"part a textured\ntri points 0 0 0 ; 1 0 0 ; 0 1 0\n", 2, "expected 3 points of 5 numbers"},
        {"part a flat\nfan 0 points 0 0 0 ; 1 0 0\n", 2, "needs its triangles"},
        {"part a flat\nfan 99 points 0 0 0\n", 2, "needs its triangles"},
        {"part a flat\nquad points 0 0 0 ; 1 0 0 ; 0 1 0 ; 1 x 0\n", 2, "\"x\" is no number"},
        {"part a flat\ntri points 0 0 0 ; 1 0 0 ; 0 1 nan\n", 2, "\"nan\" is no number"},
        {"part a flat\nfan 2 tube r r\n", 2, "a fan of points or a cap"},
        {"ring r 0 0 0 1 1 0 360 0 0\n", 1, "expected ring NAME"},
        {"ring r 0 0 0 1 1 0 360 0 0 1\nring r 0 0 0 1 1 0 360 0 0 1\n", 2, "given twice"},
        {"ring r 0 0 0 1 1 0 360 0 0 1\npart a flat\nfan 2 cap r@90 0 0 1\n", 3, "RING@START:SWEEP"},
        {"part a flat\npart a flat\n", 2, "given twice"},
        {"part a-b flat\n", 1, "letters and digits"},
        {"part a flat\nsphere 2\n", 2, "unknown line"},
        {"part a flat\n", 1, "has no primitives"},
    };
    // Each text gets a fresh body and error, so nothing carries over from the case before. A flat
    // part's points take 3 numbers and a textured part's 5, which is why the same three points are
    // refused under "textured".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        figgen::Body body;
        std::string error;
        EXPECT_FALSE(figgen::parseBody(c.text, "figure.txt", body, error));
        EXPECT_THAT(error, testing::StartsWith("figure.txt:" + std::to_string(c.line) + ": "));
        EXPECT_THAT(error, testing::HasSubstr(c.error));
    }
}

// An anchor line has the part, the primitive, the vertex and then the x, y and z expected there.
// Vertex 1 of the limb's strip is at (3, 0, 0), so the case asking for z 0.01 shows that a
// difference that small is refused. The strip's last vertex is 7, which makes 8 the first one
// missing.
TEST(FigureBody, TheManifestCheckNamesThePartThatDiffers) {
    const struct {
        const char* manifest;
        const char* error;  ///< "" passes
    } cases[] = {
        {"limb: strip 6, fan 3, fan 3\nanchor limb 0 0 2 0 -10\n", ""},
        {"limb: strip 6, fan 3\n", "part limb (manifest line 1) is made of strip 6, fan 3, fan 3 where the manifest asks strip 6, fan 3"},
        {"limb: strip 8, fan 3, fan 3\n", "where the manifest asks strip 8"},
        {"limb: strip 6, fan 3, fan 3\nanchor limb 0 1 3 0 0.01\n", "part limb (manifest line 2): vertex 1 of primitive 0"},
        {"limb: strip 6, fan 3, fan 3\nanchor limb 0 8 0 0 0\n", "has no vertex 8 in primitive 0"},
        {"limb: strip 6, fan 3, fan 3\narm: quad\n", "part arm (manifest line 2) is not in the body"},
        {"limb: strip 6, fan 3, fan 3\nlimb: strip 6, fan 3, fan 3\n", "listed twice"},
        {"", "part limb (body line 3) is not in the manifest"},
        {"limb: cone 3\n", "manifest.txt:1: unknown primitive"},
        {"limb: strip 6, fan 3, fan 3\nanchor other 0 0 0 0 0\n", "manifest.txt:2: expected anchor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        const std::string error = checked(kLimb, c.manifest);
        // The passing case needs its own branch: each string contains the empty one, so HasSubstr
        // would accept an unexpected error here.
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_THAT(error, testing::HasSubstr(c.error));
        }
    }
}

// --- The tables the build made from data/figures/figure.txt ---------------------------------------------

int triangles(figures::PartId id) {
    // Counts a single drawing of the part; limbs that a man has twice are doubled by the caller.
    const figures::FigurePart& part = figures::part(id);
    int sum = 0;
    for (int32_t i = 0; i < part.count; ++i) {
        sum += part.primitives[i].triangles;
    }
    return sum;
}

// One man on the common path (a helmet, no flamethrower, the trousers over leggings) costs about 360,
// 195, 87, 48, 36, 24 and 14 triangles at levels 0 to 6; the sums below add the primitive counts of each
// level's parts as the drawing lists them, taken apart from the tables.
TEST(FigureTables, EachLevelCostsWhatTheDrawingCounts) {
    using P = figures::PartId;
    // The sums for one arm and one leg at level 0, 75 and 46 triangles. With 117 for torso, helmet
    // and face the level comes to 117 + 150 + 92 = 359.
    const int arm0 = 4 + 3 * 12 + 4 + (12 + 4 + 10 + 5);
    const int leg0 = (14 + 3) + 3 + (10 + 8) + (4 + 1 + 1 + 2);
    const struct {
        int level;
        std::vector<std::pair<P, int>> parts;  ///< each part and how many times a man draws it
        int expected;
    } levels[] = {
        {0, {{P::torso0, 1}, {P::torsoSides0, 1}, {P::helmetRound0, 1}, {P::face0, 1}, {P::upperArm0, 2},
             {P::forearm0, 2}, {P::thigh0, 2}, {P::kneeCap0, 2}, {P::shinLeggings0, 2}, {P::foot0, 2}},
         (18 + 2 + 2 + 4) + 12 + (6 + 6 + 4 + 2 + 2 + 20) + (3 * 12 + 3) + 2 * arm0 + 2 * leg0},
        {1, {{P::torso1, 1}, {P::torsoSides1, 1}, {P::helmetNarrow1, 1}, {P::face1, 1}, {P::upperArm1, 2},
             {P::forearm1, 2}, {P::thigh1, 2}, {P::kneeCap0, 2}, {P::shinLeggings0, 2}, {P::foot0, 2}},
         10 + 8 + 20 + 15 + 2 * (2 + 8 + 8 + 8 + 6) + 2 * (10 + 3 + 18 + 8)},
        {2, {{P::torso2, 1}, {P::torsoSides2, 1}, {P::helmetTexturedTris2, 1}, {P::face2, 1}, {P::upperArm2, 2},
             {P::forearm2, 2}, {P::thigh2, 2}, {P::shin2, 2}, {P::foot2, 2}},
         6 + 4 + 10 + 10 + 2 * (6 + 7) + 2 * (6 + 6 + 3)},
        {3, {{P::torso2, 1}, {P::torsoSides2, 1}, {P::headgear3, 1}, {P::face3, 1}, {P::upperArm3, 2},
             {P::forearm3, 2}, {P::thigh3, 2}, {P::shin3, 2}},
         10 + 8 + 2 * 6 + 2 * 9},
        {4, {{P::torso2, 1}, {P::torsoSides2, 1}, {P::headgear3, 1}, {P::face3, 1}, {P::thigh3, 2}, {P::shin3, 2}},
         10 + 8 + 2 * 9},
        {5, {{P::torso2, 1}, {P::torsoSides2, 1}, {P::headgear3, 1}, {P::face3, 1}, {P::leg5, 2}}, 10 + 8 + 6},
        {6, {{P::torso2, 1}, {P::torsoSides2, 1}, {P::face3, 1}}, 14},
    };
    // Indexed by level, so the two lists must stay in step. The exact sums are compared as well as
    // these round figures, which allow a difference of 2: level 0 comes to 359 against 360 and
    // level 2 to 86 against 87.
    const int about[] = {360, 195, 87, 48, 36, 24, 14};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        int sum = 0;
        for (const auto& [id, times] : l.parts) {
            sum += times * triangles(id);
        }
        EXPECT_EQ(sum, l.expected);
        EXPECT_NEAR(sum, about[l.level], 2);
    }
}

TEST(FigureTables, TheTellingRowsAndExtentsStandWhereTheFigureNeedsThem) {
    const figures::FigurePart& torso = figures::part(figures::PartId::torso0);
    // The coordinates lie in one flat run, three floats a vertex in xyz and two in uv. So t[3] is
    // the x of vertex 1, t[19 * 3 + 1] the y of the last vertex and tuv[19 * 2 + 1] its v. The 20
    // vertices fit a strip of 18 triangles.
    const float* t = torso.primitives[0].xyz;
    const float* tuv = torso.primitives[0].uv;
    EXPECT_EQ(torso.primitives[0].vertices, 20);
    EXPECT_FLOAT_EQ(t[0], 10.4f);
    EXPECT_FLOAT_EQ(t[1], -13.7f);
    EXPECT_FLOAT_EQ(t[2], 63.0f);
    EXPECT_FLOAT_EQ(t[3], -10.4f);
    EXPECT_FLOAT_EQ(t[19 * 3 + 1], 11.0f);
    EXPECT_FLOAT_EQ(tuv[0], 0.1f);
    EXPECT_FLOAT_EQ(tuv[1], 1.0f);
    EXPECT_FLOAT_EQ(tuv[2], 0.9f);
    EXPECT_FLOAT_EQ(tuv[19 * 2 + 1], 0.0f);
    const float* thigh = figures::part(figures::PartId::thigh0).primitives[0].xyz;
    // The first two vertices of the thigh, x, y and z each, one at its lower end at z -34.2 and
    // the next at z 0.
    EXPECT_NEAR(thigh[0], -6.5f, 1e-3f);
    EXPECT_NEAR(thigh[1], 0.9f, 1e-3f);
    EXPECT_NEAR(thigh[2], -34.2f, 1e-3f);
    EXPECT_NEAR(thigh[3], -5.3f, 1e-3f);
    EXPECT_NEAR(thigh[4], -4.5f, 1e-3f);
    EXPECT_NEAR(thigh[5], 0.0f, 1e-3f);
    // Every part's extent, over all its vertices: the tanks' walls and the soles as the drawing gives
    // them, the rest of the body within the figure's reach.
    const auto extent = [](figures::PartId id, int axis) {
        const figures::FigurePart& part = figures::part(id);
        // The limits start the wrong way round so that the first vertex sets both. Axis 0, 1 or 2
        // picks x, y or z.
        float low = 1e9f, high = -1e9f;
        for (int32_t i = 0; i < part.count; ++i) {
            for (int16_t v = 0; v < part.primitives[i].vertices; ++v) {
                low = std::min(low, part.primitives[i].xyz[v * 3 + axis]);
                high = std::max(high, part.primitives[i].xyz[v * 3 + axis]);
            }
        }
        return std::pair(low, high);
    };
    EXPECT_NEAR(extent(figures::PartId::flameTanks, 0).first, -12.0f, 1e-4f);
    EXPECT_NEAR(extent(figures::PartId::flameTanks, 0).second, 12.0f, 1e-4f);
    EXPECT_NEAR(extent(figures::PartId::flameTanks, 1).first, -20.0f, 1e-4f);
    EXPECT_NEAR(extent(figures::PartId::flameTanks, 1).second, -10.0f, 1e-4f);
    EXPECT_NEAR(extent(figures::PartId::foot0, 2).first, -40.5f, 1e-4f);  // 29.5 + 40.5 = 70 to the sole
    EXPECT_NEAR(extent(figures::PartId::foot2, 2).first, -40.5f, 1e-4f);
    // An upper limit, not an exact height, so the helmet may change shape below 146.
    EXPECT_LE(extent(figures::PartId::helmetRound0, 2).second, 146.0f);
    // Goes through the part ids as plain numbers, which needs them to run from 0 to kPartCount - 1
    // without gaps.
    for (int32_t id = 0; id < figures::kPartCount; ++id) {
        const figures::FigurePart& part = figures::part(static_cast<figures::PartId>(id));
        for (int32_t i = 0; i < part.count; ++i) {
            const figures::FigurePrimitive& p = part.primitives[i];
            // A strip or fan of n triangles has n + 2 vertices, as 18 triangles have 20. Single
            // triangles and quads are held to 3 and 4 outright, whatever their triangle field
            // says.
            const int expected = p.kind == figures::Primitive::triangle ? 3
                                 : p.kind == figures::Primitive::quad   ? 4
                                                                        : p.triangles + 2;
            EXPECT_EQ(p.vertices, expected) << part.name << " " << i;
        }
    }
}

}  // namespace
