// The drawing procedure through a call recorder: model 41's calls step for step, the gun blocks of every
// rig, the lean test, the optional part, the unbound group, the track scroll and what a draw leaves behind.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "CallRecorder.h"
#include "MeshFixture.h"
#include "app/toolkit/Streamable.h"
#include "models/ModelDrawing.h"
#include "models/ModelPicture.h"

namespace {

/// Seventeen distinct texture handles.
struct Handles {
    // The addresses of these objects serve as the handles, so set points into this very struct. A
    // copied Handles would still point into the one it was copied from.
    std::array<Streamable, kPartTextureSlots> objects;
    PartTextureSet set{};
    Handles() {
        for (int k = 0; k < kPartTextureSlots; ++k) {
            set[static_cast<size_t>(k)] = &objects[static_cast<size_t>(k)];
        }
    }
    // Compares addresses and gives the first match. Null or a handle from outside the set gives
    // -1, which words() would print as "bind-1".
    int slotOf(const Streamable* handle) const {
        for (int k = 0; k < kPartTextureSlots; ++k) {
            if (set[static_cast<size_t>(k)] == handle) {
                return k;
            }
        }
        return -1;
    }
};

// The three angles are non-zero and differ from one another, so a turn left out or given the wrong
// angle shows in the record. Tests fill the fields by position, as in {135, -8, -10} for traverse,
// lean and elevation, so their order matters.
struct Draw {
    float traverse = 30.0f, lean = 5.0f, elevation = 4.0f, left = 0.0f, right = 0.0f;
    bool clip = false, optional = false;
};

/// The calls of one draw of the fixture.
CallRecorder record(const MeshFixture& f, const PartTextureSet& textures, const Draw& d,
                    ModelDrawState* out = nullptr) {
    ModelDrawState state;
    state.partTextures = &textures;
    state.turretTraverse = d.traverse;
    state.turretLean = d.lean;
    state.gunElevation = d.elevation;
    state.leftTrackOffset = d.left;
    state.rightTrackOffset = d.right;
    CallRecorder recorder;
    recorder.watchedFootprint = &state.footprintMinX;
    RecordingFirer firer{recorder};
    drawModelMesh(recorder, f.mesh, state, d.clip, d.optional, firer);
    // Copied after the draw, because the caller wants the footprint that the draw wrote into the
    // state.
    if (out != nullptr) {
        *out = state;
    }
    return recorder;
}

// The recorder's names for drawing calls. A primitive missing here would turn up in rigCalls() as
// if it moved the rig, and elevatedPrimitives() would pass it over.
bool isPrimitive(const std::string& name) {
    return name == "fan" || name == "strip" || name == "table-triangle" || name == "triangle" ||
           name == "quad" || name == "flat-fan" || name == "flat-triangle" || name == "track-triangle";
}

// Stricter than == for zeros, since 0.0 and -0.0 differ here, and looser for NaN, which matches
// itself when the bits agree. The lean test needs the second, the checks of negated translations
// the first.
bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Goes from decimal text to float in one rounding, so a constant can be compared bit for bit with
// one read the same way.
float decimal(const char* text) {
    return std::strtof(text, nullptr);
}

/// The calls as words: "bind3", "fan4", "strip14", "table", the frame calls by name.
std::string words(const CallRecorder& r, const Handles& h) {
    std::string out;
    for (const RecordedCall& c : r.calls) {
        std::string w = c.name;
        if (c.name == "bind") {
            w = "bind" + std::to_string(h.slotOf(c.texture));
        } else if (c.name == "fan" || c.name == "strip") {
            // The number is the count of triangles, not of points: a "strip14" carries 16 points.
            w = c.name + std::to_string(c.triangles);
        } else if (c.name == "table-triangle") {
            w = "table";
        }
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

// Joins n copies with single spaces and none at the ends, so the caller supplies the space on
// either side. A count of zero gives an empty string.
std::string repeat(const std::string& word, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) {
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

// One word for each size in the order given: {2, 5, 4} becomes "fan2 fan5 fan4".
std::string fans(std::initializer_list<int> sizes) {
    std::string out;
    for (int n : sizes) {
        out += (out.empty() ? "" : " ") + ("fan" + std::to_string(n));
    }
    return out;
}

// Compares the whole sequence as one string first, then looks into the recorded numbers: where the
// strips lie, the constants of the gun block and the footprint left in the state.
TEST(ModelDrawing, Model41DrawsItsFifteenStepsCallForCall) {
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    Handles h;
    ModelDrawState state;
    CallRecorder r = record(*f, h.set, Draw{}, &state);
    // The counts agree with the manifest's row for model 41: the fans add up to 70 in the hull, 6
    // in the turret and 14 in the gun, 90 together, and the table triangles to 4 + 1 + 2 + 1 = 8.
    // Slot 6 is bound twice, once in the hull and again for the gun.
    const std::string expected =
        std::string("bind0 strip14 strip14 strip10 strip10 ") +
        // hull
        "bind15 " + fans({2, 2, 4, 4, 4, 4, 2, 2, 3, 3}) + " " + repeat("table", 4) + " bind2 " +
        fans({4, 2, 2, 4, 2, 2, 2, 2, 3, 3}) + " " + repeat("fan2", 9) + " table bind7 " +
        repeat("fan2", 11) + " bind1 " + fans({2, 5, 4, 2, 3, 4, 3}) + " " + repeat("fan2", 17) +
        " table table bind6 " + repeat("fan2", 6) +
        // turret
        " push rotateZ rotateY bind3 fan4 fan4 bind4 fan2 fan2 bind12 fan2 bind14 fan2"
        // gun
        " translate rotateX translate bind6 fan4 fan4 fan2 flash recoil bind5 " +
        fans({5, 7, 4, 5, 2, 2, 2, 4, 4, 2, 2}) + " table pop";
    EXPECT_EQ(words(r, h), expected);

    // The strips: upper runs (-1) then ground runs (+1), left at negative x, right at positive x.
    std::vector<const RecordedCall*> strips;
    // The pointers lead into r.calls, so r must not record anything more while they are in use.
    for (const RecordedCall& c : r.calls) {
        if (c.name == "strip") {
            strips.push_back(&c);
        }
    }
    ASSERT_EQ(strips.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        // The sides alternate, left on even k and right on odd k. Points are x, y, z triples, so a
        // step of 3 from 0 visits each x.
        const bool left = k % 2 == 0;
        for (size_t p = 0; p < strips[k]->points.size(); p += 3) {
            EXPECT_EQ(strips[k]->points[p] < 0.0f, left) << "strip " << k;
        }
        // The height of the strip's first point stands for the run: strips 0 and 1 must begin at
        // 0.0055 or higher, strips 2 and 3 within 0.0015 of zero.
        const float lowest = strips[k]->points[2];
        EXPECT_EQ(k < 2 ? lowest >= 0.0055f : std::fabs(lowest) <= 0.0015f, true) << "strip " << k;
    }

    // The rig's constants, bit for bit.
    std::vector<const RecordedCall*> frame;
    for (const RecordedCall& c : r.calls) {
        if (c.name == "translate" || c.name == "flash" || c.name == "recoil") {
            frame.push_back(&c);
        }
    }
    // By the order of the calls checked above, entry 0 goes to the gun's pivot, 1 comes back from
    // it, 2 is the flash and 3 the recoil.
    ASSERT_EQ(frame.size(), 4u);
    const float pivot[3] = {decimal("0.001643551"), decimal("0.019699162"), decimal("0.065740384")};
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(sameBits(frame[0]->values[static_cast<size_t>(k)], pivot[k]));
        EXPECT_TRUE(sameBits(frame[1]->values[static_cast<size_t>(k)], -pivot[k]));
    }
    // The second and fourth values are the pivot's x and z again, so the flash sits straight ahead
    // of the pivot and differs from it in y alone.
    const std::vector<float> flash = {1.0f, decimal("0.001643551"), decimal("0.076723643"),
                                      decimal("0.065740384")};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(sameBits(frame[2]->values[k], flash[k])) << k;
    }
    EXPECT_TRUE(sameBits(frame[3]->values[0], decimal("-0.012")));
    EXPECT_EQ(state.footprintMinX, decimal("-0.055"));
    EXPECT_EQ(state.footprintMinY, decimal("-0.128"));
    EXPECT_EQ(state.footprintMaxX, decimal("0.054"));
    EXPECT_EQ(state.footprintMaxY, decimal("0.094"));
}

/// The calls that are not drawing or binding, in order.
std::string rigCalls(const CallRecorder& r) {
    std::string out;
    for (const RecordedCall& c : r.calls) {
        // Colour calls are dropped as well, since they move nothing and the expected strings in
        // kRigCases don't list them.
        if (c.name != "bind" && !isPrimitive(c.name) && c.name != "colour") {
            out += (out.empty() ? "" : " ") + c.name;
        }
    }
    return out;
}

// A fixture's name and the exact string rigCalls() must give for it. An empty string means that
// nothing moves, is pushed or is fired.
struct RigCase {
    const char* fixture;
    const char* calls;
};

// Two tests walk this table, one for the call strings and one for the fixture names alone. Note
// "gun", which pops before it pushes again, so its elevation is not under the traverse, and
// "model98", which pushes a second time inside the first block and so ends with two pops.
const RigCase kRigCases[] = {
    {"fixed", ""},
    {"model34", ""},
    {"turret", "push rotateZ rotateY pop"},
    {"turret-on-pivot", "push translateXY rotateZ translateXY pop"},
    {"model41", "push rotateZ rotateY translate rotateX translate flash recoil pop"},
    {"full-no-flash", "push rotateZ rotateY translate rotateX translate recoil pop"},
    {"one-pivot", "push translateYZ rotateZ rotateX translateYZ flash recoil pop"},
    {"turret-pivot",
     "push translateY rotateZ translateY rotateY translate rotateX translate flash recoil pop"},
    {"pivot-twice",
     "push translateYZ rotateZ rotateY translateYZ translateYZ rotateX translateYZ flash recoil pop"},
    {"optional", "push translate rotateZ rotateX translate flash recoil pop"},
    {"unbound", "push rotateZ rotateY translate rotateX translate flash recoil pop"},
    {"model98", "push rotateZ rotateY push translate rotateX translate flash recoil pop pop"},
    {"quads", "push rotateZ flash pop"},
    {"gun", "push rotateZ pop push translate rotateX translate flash recoil pop"},
};

// Checks the order of calls against the table, then the numbers: translations must pair up and
// each rotation must carry its angle from the state. The default Draw has a lean of 5, so a rig
// that can lean shows its rotateY.
TEST(ModelDrawing, EachRigMakesItsGunBlockInOrder) {
    Handles h;
    for (const RigCase& rc : kRigCases) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(rc.fixture);
        ASSERT_TRUE(f);
        Draw d;
        CallRecorder r = record(*f, h.set, d);
        EXPECT_EQ(rigCalls(r), rc.calls) << rc.fixture;
        // Every way back is the exact negation of the way to its pivot; the angles are the state's.
        std::vector<std::vector<float>> open;
        // The lengths must agree and each value must be the other with its sign bit flipped. A way
        // out of 0.0 therefore needs -0.0 on the way back, and a plain 0.0 would fail.
        auto negates = [](const std::vector<float>& to, const std::vector<float>& back) {
            bool all = to.size() == back.size();
            for (size_t k = 0; all && k < to.size(); ++k) {
                all = sameBits(to[k], -back[k]);
            }
            return all;
        };
        for (const RecordedCall& c : r.calls) {
            // Matches the start of the name, so translateXY, translateYZ and translateY are taken
            // along with translate.
            if (c.name.rfind("translate", 0) == 0) {
                // A translation that undoes the latest open one closes it, and any other opens a
                // new one. For "turret-pivot" the four translations open, close, open and close,
                // which leaves the stack empty.
                if (!open.empty() && negates(open.back(), c.values)) {
                    open.pop_back();
                } else {
                    open.push_back(c.values);
                }
            }
            if (c.name == "rotateZ") {
                // The gun fixture turns the other way: a traverse of 30 must arrive as -30.
                EXPECT_EQ(c.values[0], std::string(rc.fixture) == "gun" ? -d.traverse : d.traverse)
                    << rc.fixture;
            }
            if (c.name == "rotateY") {
                EXPECT_EQ(c.values[0], d.lean);
            }
            if (c.name == "rotateX") {
                EXPECT_EQ(c.values[0], d.elevation);
            }
        }
        EXPECT_TRUE(open.empty()) << rc.fixture << ": a translation without its exact way back";
    }
}

// Draws each model twice with very different angles and expects equal geometry and texture pairs
// call by call. The empty rigCalls() covers the shot, because a flash or recoil would be listed
// there.
TEST(ModelDrawing, AModelWithoutMovingPartsIgnoresTheAnglesAndTheShot) {
    Handles h;
    for (const char* name : {"model34", "fixed"}) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(name);
        ASSERT_TRUE(f);
        Draw still{0, 0, 0};
        Draw turned{135.0f, -8.0f, -10.0f};
        CallRecorder a = record(*f, h.set, still), b = record(*f, h.set, turned);
        EXPECT_EQ(rigCalls(b), "") << name;
        // Stops the test on a difference, since the loop uses one index for both recordings.
        ASSERT_EQ(a.calls.size(), b.calls.size());
        for (size_t k = 0; k < a.calls.size(); ++k) {
            EXPECT_EQ(a.calls[k].points, b.calls[k].points);
            EXPECT_EQ(a.calls[k].pairs, b.calls[k].pairs);
        }
    }
}

/// Whether the elevation's rotation is in force for each primitive of the gun block.
std::vector<bool> elevatedPrimitives(const CallRecorder& r) {
    std::vector<bool> out;
    bool inBlock = false;
    for (const RecordedCall& c : r.calls) {
        // Set by the first push and kept through later pops, so what is drawn before that push is
        // left out and everything after it counts.
        inBlock = inBlock || c.name == "push";
        if (inBlock && isPrimitive(c.name)) {
            out.push_back(std::find(c.transforms.begin(), c.transforms.end(), "rotateX") !=
                          c.transforms.end());
        }
    }
    return out;
}

TEST(ModelDrawing, TheElevationTiltsTheWholeBlockOfAOnePivotRigAndOnlyTheGunOfAFullRig) {
    Handles h;
    std::unique_ptr<MeshFixture> one = loadMeshFixture("one-pivot");
    std::unique_ptr<MeshFixture> full = loadMeshFixture("model41");
    ASSERT_TRUE(one && full);
    std::vector<bool> onePivot = elevatedPrimitives(record(*one, h.set, Draw{}));
    // No primitive in the block may lack the elevation, unlike the full rig below, where the
    // turret stays level.
    EXPECT_EQ(std::count(onePivot.begin(), onePivot.end(), false), 0);
    // Model 41: six turret fans stay level, the three gun fans and the barrel's twelve primitives tilt.
    std::vector<bool> fullRig = elevatedPrimitives(record(*full, h.set, Draw{}));
    std::vector<bool> expected(6, false);
    // resize() gives the new value to added elements alone, so the first six stay false and the
    // vector grows to 21. The barrel's twelve are eleven fans and one table triangle.
    expected.resize(6 + 3 + 12, true);
    EXPECT_EQ(fullRig, expected);
}

// The test for a lean is a comparison with 0.0f, not a threshold. Negative zero equals zero and
// makes no turn, 0.0001 does make one, and NaN is unequal to everything and so turns too.
TEST(ModelDrawing, TheLeanTurnsUnlessItEqualsZeroAsAFloat) {
    Handles h;
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    const struct {
        float lean;
        int turns;
    } cases[] = {
        {0.0f, 0}, {-0.0f, 0}, {0.0001f, 1}, {-7.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}};
    for (const auto& c : cases) {
        Draw d;
        d.lean = c.lean;
        CallRecorder r = record(*f, h.set, d);
        int turns = 0;
        for (const RecordedCall& call : r.calls) {
            if (call.name == "rotateY") {
                ++turns;
                // Compared by bits because the NaN case would fail with ==.
                EXPECT_TRUE(sameBits(call.values[0], c.lean));
            }
        }
        EXPECT_EQ(turns, c.turns) << "lean " << c.lean;
    }
}

TEST(ModelDrawing, TheOptionalPartIsDrawnOnlyWithItsFlagAndTheRestStaysInPlace) {
    Handles h;
    std::unique_ptr<MeshFixture> f = loadMeshFixture("optional");
    ASSERT_TRUE(f);
    Draw off, on;
    on.optional = true;
    CallRecorder without = record(*f, h.set, off), with = record(*f, h.set, on);
    // Reduces a recording to the slot numbers it binds, in order, so a part shows as its slot
    // being present or absent.
    auto slots = [&](const CallRecorder& r) {
        std::vector<int> out;
        for (const RecordedCall& c : r.calls) {
            if (c.name == "bind") {
                out.push_back(h.slotOf(c.texture));
            }
        }
        return out;
    };
    EXPECT_EQ(slots(without), (std::vector<int>{0, 1, 7, 15, 16, 5}));
    EXPECT_EQ(slots(with), (std::vector<int>{0, 1, 7, 12, 15, 16, 5}));
    // The optional part adds three calls: the bind of slot 12 and two more.
    ASSERT_EQ(with.calls.size(), without.calls.size() + 3);
    // Every call after the optional part draws the same data, so the tables were passed over, not lost.
    const std::vector<std::string> names = without.names();
    // The number of calls from the first push to the end, found in the shorter recording.
    const size_t block =
        names.size() - static_cast<size_t>(std::find(names.begin(), names.end(), "push") - names.begin());
    // Counts backwards from the last call, because the recordings differ in length by three and
    // equal indices from the front would not meet.
    for (size_t k = 1; k <= block; ++k) {
        const RecordedCall& a = without.calls[without.calls.size() - k];
        const RecordedCall& b = with.calls[with.calls.size() - k];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.points, b.points);
        EXPECT_EQ(a.values, b.values);
    }
}

TEST(ModelDrawing, AGroupWithoutABindDrawsUnderTheSlotBoundBefore) {
    Handles h;
    std::unique_ptr<MeshFixture> f = loadMeshFixture("unbound");
    ASSERT_TRUE(f);
    // Collects the texture in force at each primitive between the elevation and the next bind,
    // which is the run drawn without a bind of its own.
    auto unboundRun = [&](const PartTextureSet& set) {
        CallRecorder r = record(*f, set, Draw{});
        std::vector<const Streamable*> textures;
        bool afterElevation = false;
        for (const RecordedCall& c : r.calls) {
            // Tested before the flag is updated. Binds ahead of rotateX are passed over, and the
            // first one after it ends the run.
            if (c.name == "bind" && afterElevation) {
                break;
            }
            afterElevation = afterElevation || c.name == "rotateX";
            if (afterElevation && isPrimitive(c.name)) {
                textures.push_back(c.texture);
            }
        }
        return textures;
    };
    // Expects exactly three primitives, each under slot 3.
    EXPECT_EQ(unboundRun(h.set), (std::vector<const Streamable*>(3, h.set[3])));
    PartTextureSet withoutThree = h.set;
    // Changed in a copy, so h.set keeps its handle. With a null in slot 3 the texture bound
    // earlier, slot 16, stays in force for the same three primitives.
    withoutThree[3] = nullptr;
    EXPECT_EQ(unboundRun(withoutThree), (std::vector<const Streamable*>(3, h.set[16])));
}

/// The drawn strips against the stored pairs: u as stored, v moved by sign x offset of its side.
void expectShifted(const MeshFixture& f, const CallRecorder& r, float left, float right) {
    size_t strip = 0;
    std::vector<const RecordedCall*> drawn;
    for (const RecordedCall& c : r.calls) {
        if (c.name == "strip") {
            drawn.push_back(&c);
        }
    }
    // Walks the steps alongside the drawn strips. Its point index says where the current step's
    // data begins in the shared tables.
    ModelCursor at;
    for (const ModelStep& s : f.steps) {
        if (s.kind == ModelStepKind::kTrackStrip) {
            // An ASSERT returns from this helper only, not from the test that called it, and it
            // needs the helper to return void.
            ASSERT_LT(strip, drawn.size());
            const RecordedCall& c = *drawn[strip++];
            const float o = s.side == TrackSide::kLeft ? left : right;
            // A strip of n triangles has n + 2 points, so 14 triangles mean 16 pairs to check.
            for (size_t k = 0; k < s.value + 2u; ++k) {
                const float u = f.texCoords[2 * (at.point + k)], v = f.texCoords[2 * (at.point + k) + 1];
                EXPECT_TRUE(sameBits(c.pairs[2 * k], u));
                // Uses one addition or subtraction on the stored value and compares bits, so an
                // offset that was wrapped or applied in two roundings would show.
                EXPECT_TRUE(sameBits(c.pairs[2 * k + 1], s.sign > 0 ? v + o : v - o))
                    << "strip " << strip << " pair " << k;
            }
        }
        // Runs for every step, not just for strips. Skipping the others would leave the index
        // behind and compare later strips with the wrong pairs.
        at.pass(s);
    }
    // Catches a strip that was drawn without a step for it.
    EXPECT_EQ(strip, drawn.size());
}

TEST(ModelDrawing, TrackStripsRunWithTheirSidesOffset) {
    Handles h;
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    // A copy from before the draws, both for the expected values and for the final check that
    // scrolling did not write into the model's own table.
    const std::vector<float> stored = f->texCoords;
    // Includes a whole unit and offsets far outside 0 to 1, because the offset is expected to
    // reach v without being reduced to a fraction.
    const std::pair<float, float> offsets[] = {{0.25f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {-37.3f, 99.9f}};
    for (const auto& [left, right] : offsets) {
        Draw d;
        d.left = left, d.right = right;
        CallRecorder r = record(*f, h.set, d);
        expectShifted(*f, r, left, right);
    }
    // Left 1.0 with the right at rest: the left ground run (+1) is raised by 1, the left upper run lowered,
    // the right strips drawn as stored.
    Draw d;
    d.left = 1.0f;
    CallRecorder r = record(*f, h.set, d);
    std::vector<const RecordedCall*> strips;
    for (const RecordedCall& c : r.calls) {
        if (c.name == "strip") {
            strips.push_back(&c);
        }
    }
    // The two upper runs hold 14 + 2 = 16 points each, so the second strip's pairs begin at 16 and
    // the third's at 32. Index 2 * 32 + 1 is the v of the first point of the left ground run.
    ASSERT_EQ(strips.size(), 4u);
    EXPECT_EQ(strips[0]->pairs[1], stored[1] - 1.0f);           // left upper run
    EXPECT_EQ(strips[1]->pairs[1], stored[2 * 16 + 1]);         // right upper run
    EXPECT_EQ(strips[2]->pairs[1], stored[2 * 32 + 1] + 1.0f);  // left ground run
    EXPECT_EQ(f->texCoords, stored);
}

// Draws one mesh twice into the same recording with different offsets. If the first draw left its
// offset in the shared mesh, the second half would come out shifted by both.
TEST(ModelDrawing, TwoVehiclesOfOneModelInOneFrameEachSeeTheirOwnOffsets) {
    Handles h;
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    CallRecorder frame;
    RecordingFirer firer{frame};
    ModelDrawState first, second;
    first.partTextures = second.partTextures = &h.set;
    first.leftTrackOffset = 0.6f, first.rightTrackOffset = -0.3f;
    second.leftTrackOffset = -12.5f, second.rightTrackOffset = 4.0f;
    drawModelMesh(frame, f->mesh, first, false, false, firer);
    // Marks where the second vehicle's calls begin, so the recording can be cut into two and each
    // part checked on its own.
    const size_t half = frame.calls.size();
    drawModelMesh(frame, f->mesh, second, false, false, firer);
    CallRecorder a, b;
    a.calls.assign(frame.calls.begin(), frame.calls.begin() + static_cast<long>(half));
    b.calls.assign(frame.calls.begin() + static_cast<long>(half), frame.calls.end());
    expectShifted(*f, a, 0.6f, -0.3f);
    expectShifted(*f, b, -12.5f, 4.0f);
}

TEST(ModelDrawing, Model98sTrackTrianglesTakeTheOffsetPlusTheirConstants) {
    Handles h;
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model98");
    ASSERT_TRUE(f);
    Draw d;
    d.left = 0.37f, d.right = -0.21f;
    CallRecorder r = record(*f, h.set, d);
    size_t k = 0;
    int seen = 0;
    bool inTrack = false;
    for (const RecordedCall& c : r.calls) {
        if (c.name == "bind") {
            // Each bind decides afresh, so triangles count as track from a bind of slot 0 until
            // another slot is bound.
            inTrack = h.slotOf(c.texture) == 0;
        }
        if (!inTrack || c.name != "triangle") {
            continue;
        }
        // The first 16 track triangles belong to the left side and the next 16 to the right, so k
        // = 16 is the first to take the right offset.
        const float o = k < 16 ? d.left : d.right;
        // Each triangle is fifteen floats, three corners of five. The first right-hand triangle
        // therefore starts at 15 * 16 = 240.
        const float* stored = f->trackTriangles.data() + 15 * k;
        for (int corner = 0; corner < 3; ++corner) {
            for (int v = 0; v < 4; ++v) {
                EXPECT_TRUE(sameBits(c.values[static_cast<size_t>(5 * corner + v)], stored[5 * corner + v]));
            }
            // The fifth value of a corner is the one that scrolls. The four before it must arrive
            // exactly as stored.
            EXPECT_TRUE(sameBits(c.values[static_cast<size_t>(5 * corner + 4)], o + stored[5 * corner + 4]));
        }
        ++k, ++seen;
    }
    // Makes sure the loop really met both sides' triangles, as the checks inside it would pass if
    // it found none.
    EXPECT_EQ(seen, 32);
}

/// A target that draws nothing, for many draws.
struct NullTarget {
    // A member the drawing works with directly, so each target must have it, even one that ignores
    // culling.
    bool cullBackFaces = true;
    bool picking() const { return false; }
    void setTextureHandle(const Streamable*) {}
    void setColour(float, float, float) {}
    void drawTexturedFan(bool, int32_t, const float*, const float*) {}
    void drawTexturedStrip(bool, int32_t, const float*, const float*) {}
    void drawTexturedTriangleFromArrays(const float*, const float*) {}
    void drawFan(bool, int32_t, const float*) {}
    void drawTexturedTriangle(float, float, float, float, float, float, float, float, float, float, float,
                              float, float, float, float) {}
    void drawTriangle(float, float, float, float, float, float, float, float, float) {}
    void drawTexturedQuad(float, float, float, float, float, float, float, float, float, float, float, float,
                          float, float, float, float, float, float, float, float) {}
    void pushMatrix() {}
    void popMatrix() {}
    void translate(float, float, float) {}
    void translateXY(float, float) {}
    void translateYZ(float, float) {}
    void translateY(float) {}
    void rotateX(float) {}
    void rotateY(float) {}
    void rotateZ(float) {}
    // These two are the firer's calls. With them here one object can be passed both as the target
    // and as the firer.
    void muzzleFlash(float, float, float, float) const {}
    void recoil(float) const {}
};

// Repeats the draw so often because a table shifted in place and shifted back would gather small
// rounding errors, which a single draw might not show.
TEST(ModelDrawing, AHundredThousandDrawsLeaveTheTablesAsStored) {
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    const std::vector<float> pairs = f->texCoords, points = f->points;
    NullTarget target;
    ModelDrawState state;
    state.leftTrackOffset = 37.3f;
    state.rightTrackOffset = -99.9f;
    for (int k = 0; k < 100000; ++k) {
        drawModelMesh(target, f->mesh, state, false, false, target);
    }
    // Compares the bytes, so even a change of a zero's sign would count.
    EXPECT_EQ(std::memcmp(f->texCoords.data(), pairs.data(), pairs.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(f->points.data(), points.data(), points.size() * sizeof(float)), 0);
}

// Draws each fixture with culling off and on beforehand. Pushes and pops must balance, and the
// footprint must be in the state before the first primitive is recorded.
TEST(ModelDrawing, EveryFixtureLeavesTheStackCullingAndFootprintAsItShould) {
    Handles h;
    for (const RigCase& rc : kRigCases) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(rc.fixture);
        ASSERT_TRUE(f);
        const bool quads = std::string(rc.fixture) == "quads";
        for (bool culling : {false, true}) {
            ModelDrawState state;
            state.partTextures = &h.set;
            CallRecorder r;
            r.cullBackFaces = culling;
            r.watchedFootprint = &state.footprintMinX;
            RecordingFirer firer{r};
            drawModelMesh(r, f->mesh, state, true, true, firer);
            EXPECT_EQ(r.depth, 0) << rc.fixture;
            // After the quads fixture the switch is as it was found. After the others it is on,
            // even when it was off before.
            EXPECT_EQ(r.cullBackFaces, quads ? culling : true) << rc.fixture;
            // A mesh that reports no footprint must leave kNoFootprint in the state.
            const float reported = f->mesh.reportsFootprint ? f->mesh.footprint.minX : kNoFootprint;
            EXPECT_EQ(state.footprintMinX, reported) << rc.fixture;
            for (const RecordedCall& c : r.calls) {
                if (isPrimitive(c.name)) {
                    EXPECT_EQ(c.footprintMinX, reported) << rc.fixture << ": drawn before the footprint";
                    // The clip flag is looked at for fans, strips and flat fans alone, because the
                    // other primitives take no such argument.
                    if (c.name == "fan" || c.name == "strip" || c.name == "flat-fan") {
                        EXPECT_TRUE(c.clip);
                    }
                }
            }
        }
    }
}

TEST(ModelDrawing, WhilePickingTheFlashIsLeftOutAndTheRecoilStillMovesTheBarrel) {
    Handles h;
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    for (bool picking : {false, true}) {
        CallRecorder r;
        r.picking_ = picking;
        ModelDrawState state;
        state.partTextures = &h.set;
        // Unlike RecordingFirer, this one carries the shot out through the recorder, so the flash
        // appears as a flat fan and the recoil as a translateY instead of under their own names.
        PoseFirer<CallRecorder> firer(r, kActionPose);
        drawModelMesh(r, f->mesh, state, false, false, firer);
        int flashes = 0, recoils = 0;
        std::vector<const Streamable*> barrelTextures;
        for (const RecordedCall& c : r.calls) {
            flashes += c.name == "flat-fan";
            recoils += c.name == "translateY" && sameBits(c.values[0], f->mesh.recoilLength);
        }
        EXPECT_EQ(flashes, picking ? 0 : 1);
        // The last call is the pop, so the one before it is the barrel's final primitive.
        EXPECT_EQ(recoils, 1);
        // The barrel's fans run back with the recoil either way.
        const RecordedCall& last = r.calls[r.calls.size() - 2];
        EXPECT_NE(std::find(last.transforms.begin(), last.transforms.end(), "translateY"),
                  last.transforms.end());
        // A picking renderer keeps no texture: every bind is ignored.
        EXPECT_EQ(last.texture, picking ? nullptr : h.set[5]);
    }
}

}  // namespace
