// The rules of a model description, checked against its manifest row.
#include "models/ModelCheck.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "models/ModelDrawing.h"

namespace {

using Kind = ModelStepKind;

constexpr float kGroundRunHeight = 0.0015f;  // a run whose lowest point is this near the ground touches it
constexpr float kUpperRunHeight = 0.0055f;   // a run whose lowest point is this high lies over the top
constexpr float kFootprintCentreReach = 0.0025f;
constexpr int32_t kBarrelSlot = 5;
// Stands for a drawing step before any bind. Real slots start at 0, so it cannot be taken for one.
constexpr int32_t kNoSlot = -2;

// Indexed by the rule's numeric value, so the names must keep the order of the rule enumeration
// and a new rule needs its name in the same place.
constexpr std::array<const char*, 24> kRuleNames = {
    "tables",         "finite values",
    "step values",    "fan size",
    "strip size",     "fans first",
    "slot 0 first",   "gun steps",
    "strip side",     "strip sign",
    "texture range",  "one triangle form",
    "footprint",      "footprint centre",
    "matrix stack",   "pivot return",
    "muzzle on axis", "barrel slot",
    "culling",        "rig",
    "lean rest",      "slots",
    "counts",         "constants",
};

// Steps that put corners on the screen. The group rules treat any other kind as the end of a
// group, so a new drawing kind must be added here as well as in cornersOf.
bool isDrawing(Kind kind) {
    switch (kind) {
        case Kind::kFan:
        case Kind::kTrackStrip:
        case Kind::kStrip:
        case Kind::kTableTriangle:
        case Kind::kTriangle:
        case Kind::kTrackTriangle:
        case Kind::kFlatFan:
        case Kind::kFlatTriangle:
        case Kind::kQuad:
            return true;
        default:
            return false;
    }
}

// The drawing steps with a fixed corner count, quads among them; fans and strips carry their
// length in the step.
bool isSingle(Kind kind) {
    return kind == Kind::kTableTriangle || kind == Kind::kTriangle || kind == Kind::kTrackTriangle ||
           kind == Kind::kFlatTriangle || kind == Kind::kQuad;
}

// Stricter than ==: 0.0 and -0.0 differ, and there is no tolerance for rounding. Constants must
// therefore be the same float as the row's.
bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// Messages count steps from 1, so index 0 is reported as step 1.
std::string stepAt(size_t i) {
    return "step " + std::to_string(i + 1);
}

/// A step's data seen as corners: x, y, z, and u, v where it has them.
struct Corner {
    float x, y, z, u, v;
    bool textured;
};

/// The corners a drawing step draws (track triangles with their stored v constants).
std::vector<Corner> cornersOf(const ModelMesh& mesh, const ModelStep& step, const ModelCursor& at) {
    // Needs the cursor from before the step, and tables already found long enough by tablesFit,
    // because the pointers below are not checked against the ends.
    std::vector<Corner> corners;
    auto fromTables = [&](size_t count) {
        for (size_t k = 0; k < count; ++k) {
            // One point index serves both tables, three floats a point and two a pair, which is
            // why tablesFit asks for the pairs to match the points one for one.
            const float* p = mesh.points.data() + 3 * (at.point + k);
            const float* t = mesh.texCoords.data() + 2 * (at.point + k);
            corners.push_back({p[0], p[1], p[2], t[0], t[1], true});
        }
    };
    // By-value corners keep position and pair together in five floats, so a triangle takes 15 and
    // a quad 20.
    auto byValue = [&](const float* v, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            corners.push_back({v[5 * k], v[5 * k + 1], v[5 * k + 2], v[5 * k + 3], v[5 * k + 4], true});
        }
    };
    auto flat = [&](size_t count) {
        for (size_t k = 0; k < count; ++k) {
            const float* p = mesh.flatPoints.data() + 3 * (at.flatPoint + k);
            corners.push_back({p[0], p[1], p[2], 0.0f, 0.0f, false});
        }
    };
    // Steps that draw nothing give an empty list, which lets checkFootprint pass each hull step
    // through here without sorting them first.
    switch (step.kind) {
        case Kind::kFan:
        case Kind::kTrackStrip:
        case Kind::kStrip:
            // Fans and strips share corners between neighbours, so n triangles take n + 2 points.
            fromTables(static_cast<size_t>(step.value) + 2);
            break;
        case Kind::kTableTriangle:
            fromTables(3);
            break;
        case Kind::kTriangle:
            byValue(mesh.triangles.data() + 15 * at.triangle, 3);
            break;
        case Kind::kTrackTriangle:
            byValue(mesh.trackTriangles.data() + 15 * at.trackTriangle, 3);
            break;
        case Kind::kQuad:
            byValue(mesh.quads.data() + 20 * at.quad, 4);
            break;
        case Kind::kFlatFan:
            flat(static_cast<size_t>(step.value) + 2);
            break;
        case Kind::kFlatTriangle:
            flat(3);
            break;
        default:
            break;
    }
    return corners;
}

/// The walk of a mesh's steps that every rule reads: each step's data position and stage.
class MeshWalk {
public:
    // Keeps a reference, so the mesh must outlive the walk.
    explicit MeshWalk(const ModelMesh& m) : mesh(m) {}

    const ModelMesh& mesh;
    // Empty until a rule breaks; then it holds the first break.
    std::optional<ModelRuleBreak> fault;

    /// The tables hold what each step takes, and no more.
    bool tablesFit() {
        // Moves one cursor over the steps and compares it with the table lengths after each. This
        // must pass before before() or cornersOf is used, since it both fills the cursors and
        // proves the reads stay within the tables.
        ModelCursor at;
        auto fits = [&](size_t used, size_t have, size_t width) { return used * width <= have; };
        // Whole entries are checked first, because the later divisions would hide a remainder.
        // Twelve point floats are four points and need eight pair floats.
        if (mesh.points.size() % 3 != 0 || mesh.texCoords.size() != mesh.points.size() / 3 * 2 ||
            mesh.triangles.size() % 15 != 0 || mesh.trackTriangles.size() % 15 != 0 ||
            mesh.quads.size() % 20 != 0 || mesh.flatPoints.size() % 3 != 0 || mesh.colours.size() % 3 != 0) {
            return fail(ModelRule::kTables,
                        "a table's length is not a whole number of its entries, or the pairs "
                        "do not match the points one for one");
        }
        // The cursor is moved past the step and then tested, so the step that asks for too much is
        // the one named.
        for (size_t i = 0; i < mesh.steps.size(); ++i) {
            at.pass(mesh.steps[i]);
            if (!fits(at.point, mesh.points.size(), 3) || !fits(at.triangle, mesh.triangles.size(), 15) ||
                !fits(at.trackTriangle, mesh.trackTriangles.size(), 15) ||
                !fits(at.quad, mesh.quads.size(), 20) || !fits(at.flatPoint, mesh.flatPoints.size(), 3) ||
                !fits(at.colour, mesh.colours.size(), 3)) {
                return fail(ModelRule::kTables, stepAt(i) + " runs past the end of its table");
            }
            cursors.push_back(at);
        }
        // Left-over data is a break as well: it would mean that the steps and the tables were not
        // written for each other.
        if (at.point * 3 != mesh.points.size() || at.triangle * 15 != mesh.triangles.size() ||
            at.trackTriangle * 15 != mesh.trackTriangles.size() || at.quad * 20 != mesh.quads.size() ||
            at.flatPoint * 3 != mesh.flatPoints.size() || at.colour * 3 != mesh.colours.size()) {
            return fail(ModelRule::kTables, "a table holds data no step draws");
        }
        return true;
    }

    /// Where step i's data starts.
    ModelCursor before(size_t i) const {
        // The first step starts at the head of every table, and a later one where the step before
        // it ended. Valid only after tablesFit has succeeded.
        if (i == 0) {
            return {};
        }
        return cursors[i - 1];
    }

    bool fail(ModelRule rule, std::string detail) {
        // The first break is kept, so a later call cannot replace the one that is reported.
        if (!fault) {
            fault = ModelRuleBreak{rule, std::move(detail)};
        }
        // The answer is false in either case, so a rule can report and stop in one return
        // statement.
        return false;
    }

private:
    std::vector<ModelCursor> cursors;  // after each step
};

bool allFinite(std::span<const float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Runs ahead of the rules that compare numbers: comparisons with NaN are false, so a minimum or a
// range test on one would give a misleading answer.
bool checkFinite(MeshWalk& walk) {
    const ModelMesh& m = walk.mesh;
    const std::array<std::span<const float>, 7> tables = {
        m.points, m.texCoords, m.triangles, m.trackTriangles, m.quads, m.flatPoints, m.colours};
    // The constants are tested whether or not a step uses them, so an unused pivot must hold
    // finite numbers too.
    const float constants[] = {m.footprint.minX, m.footprint.minY, m.footprint.maxX, m.footprint.maxY,
                               m.leanRest,       m.turretPivot.x,  m.turretPivot.y,  m.turretPivot.z,
                               m.gunPivot.x,     m.gunPivot.y,     m.gunPivot.z,     m.muzzleX,
                               m.muzzleY,        m.muzzleZ,        m.muzzleScale,    m.recoilLength};
    for (std::span<const float> table : tables) {
        if (!allFinite(table)) {
            return walk.fail(ModelRule::kFinite, "a table holds a value that is not a finite number");
        }
    }
    if (!allFinite(constants)) {
        return walk.fail(ModelRule::kFinite, "a constant is not a finite number");
    }
    return true;
}

// Checks the value each step carries before other rules act on it; checkTracks, for one, takes a
// side that is not left to be right.
bool checkStepValues(MeshWalk& walk) {
    const auto& steps = walk.mesh.steps;
    // One past the last step an optional part covers, used to find a part that starts inside
    // another.
    size_t coveredUntil = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const ModelStep& s = steps[i];
        // Relies on the end-of-model kind having the highest number among the kinds.
        if (s.kind > Kind::kEndModel) {
            return walk.fail(ModelRule::kStepValues, stepAt(i) + " is of no known kind");
        }
        if (s.kind == Kind::kBindTexture && s.value >= kPartTextureSlots) {
            return walk.fail(ModelRule::kStepValues, stepAt(i) + " binds slot " + std::to_string(s.value));
        }
        if (s.kind == Kind::kTranslate && s.value > static_cast<uint8_t>(ModelTranslation::kFromGunPivot)) {
            return walk.fail(ModelRule::kStepValues, stepAt(i) + " names no pivot");
        }
        if ((s.kind == Kind::kTrackStrip || s.kind == Kind::kTrackTriangle) && s.side != TrackSide::kLeft &&
            s.side != TrackSide::kRight) {
            return walk.fail(ModelRule::kStepValues, stepAt(i) + " names no track side");
        }
        if (s.kind != Kind::kOptionalPart) {
            continue;
        }
        // The value counts the steps after this one: a bind and at least one drawing step, hence 2
        // or more. At index 4 a value of 3 covers 5 to 7, so index 7 must exist.
        if (i < coveredUntil || s.value < 2 || i + s.value >= steps.size()) {
            return walk.fail(ModelRule::kStepValues, stepAt(i) +
                                                         ": an optional part covers one group of a bind "
                                                         "and its drawing, within the steps, not nested");
        }
        coveredUntil = i + 1 + s.value;
        // The bounds test above makes the read of the next step valid.
        if (steps[i + 1].kind != Kind::kBindTexture) {
            return walk.fail(ModelRule::kStepValues, stepAt(i) + ": an optional part opens with its bind");
        }
        // Starts behind the bind. A second bind, a colour or a matrix step here would open another
        // group or change the frame inside a part that may be left out.
        for (size_t k = i + 2; k < coveredUntil; ++k) {
            if (!isDrawing(steps[k].kind)) {
                return walk.fail(ModelRule::kStepValues,
                                 stepAt(i) + ": an optional part covers one group only");
            }
        }
    }
    return true;
}

// The lengths are counted in triangles, not corners, with separate limits for fans and strips;
// flat fans fall under the fan limits.
bool checkSizes(MeshWalk& walk) {
    const auto& steps = walk.mesh.steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const ModelStep& s = steps[i];
        if ((s.kind == Kind::kFan || s.kind == Kind::kFlatFan) &&
            (s.value < kMinFanTriangles || s.value > kMaxFanTriangles)) {
            return walk.fail(ModelRule::kFanSize,
                             stepAt(i) + " is a fan of " + std::to_string(s.value) + " triangles, not 2-10");
        }
        if ((s.kind == Kind::kTrackStrip || s.kind == Kind::kStrip) &&
            (s.value < kMinStripTriangles || s.value > kMaxStripTriangles)) {
            return walk.fail(ModelRule::kStripSize, stepAt(i) + " is a strip of " + std::to_string(s.value) +
                                                        " triangles, not 2-16");
        }
    }
    return true;
}

// The flag lives for one group: any non-drawing step clears it. Bind, fan, triangle, bind, fan
// passes, while bind, triangle, fan breaks at the last step.
bool checkFansFirst(MeshWalk& walk) {
    bool single = false;
    const auto& steps = walk.mesh.steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Kind kind = steps[i].kind;
        if (!isDrawing(kind)) {
            single = false;
        } else if (isSingle(kind)) {
            single = true;
        } else if (single) {
            return walk.fail(ModelRule::kFansFirst, stepAt(i) +
                                                        " draws a fan or strip after a single triangle "
                                                        "of its group");
        }
    }
    return true;
}

// Slot 0 may be bound once at most, as the first bind of the model, and scrolling tracks may be
// drawn only under it. Gun models are exempt.
bool checkSlotZero(MeshWalk& walk) {
    if (walk.mesh.form == ModelForm::kGun) {
        return true;
    }
    const auto& steps = walk.mesh.steps;
    bool seenBind = false;
    bool inSlotZero = false;
    for (size_t i = 0; i < steps.size(); ++i) {
        const ModelStep& s = steps[i];
        if (s.kind == Kind::kBindTexture) {
            // Any earlier bind counts, even one of slot 0 itself, so a second slot 0 group is
            // refused too.
            if (s.value == 0 && seenBind) {
                return walk.fail(ModelRule::kSlotZeroFirst, stepAt(i) + " binds slot 0 after another slot");
            }
            seenBind = true;
            inSlotZero = s.value == 0;
        } else if (!isDrawing(s.kind)) {
            // A matrix, colour or other non-drawing step ends the group, so a track drawn after it
            // breaks the rule even though slot 0 was the last bind.
            inSlotZero = false;
        } else if ((s.kind == Kind::kTrackStrip || s.kind == Kind::kTrackTriangle) && !inSlotZero) {
            return walk.fail(ModelRule::kSlotZeroFirst,
                             stepAt(i) + " draws a track outside the slot 0 group");
        }
    }
    return true;
}

// Applies to gun models alone. Here the footprint, lean and scrolling tracks are forbidden
// outright, so the footprint rule can leave gun models out.
bool checkGunSteps(MeshWalk& walk) {
    if (walk.mesh.form != ModelForm::kGun) {
        return true;
    }
    if (walk.mesh.reportsFootprint) {
        return walk.fail(ModelRule::kGunSteps, "a gun model reports no footprint");
    }
    const auto& steps = walk.mesh.steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Kind kind = steps[i].kind;
        if (kind == Kind::kLean || kind == Kind::kTrackStrip || kind == Kind::kTrackTriangle) {
            return walk.fail(ModelRule::kGunSteps,
                             stepAt(i) + ": a gun model has no lean and no scrolling track");
        }
    }
    return true;
}

// Two passes over the steps: the side of every track piece first, then the sign of the strips. A
// wrong side is thus reported before a wrong sign, even when it comes later in the model.
bool checkTracks(MeshWalk& walk) {
    const auto& steps = walk.mesh.steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const ModelStep& s = steps[i];
        if (s.kind != Kind::kTrackStrip && s.kind != Kind::kTrackTriangle) {
            continue;
        }
        const std::vector<Corner> corners = cornersOf(walk.mesh, s, walk.before(i));
        const bool left = s.side == TrackSide::kLeft;
        for (const Corner& c : corners) {
            // The negated comparisons make x = 0 a break for both sides: a left track must lie
            // wholly below 0 and a right one wholly above.
            if (left ? !(c.x < 0.0f) : !(c.x > 0.0f)) {
                return walk.fail(ModelRule::kStripSide, stepAt(i) + std::string(": a ") +
                                                            (left ? "left" : "right") +
                                                            " track reaches x = " + std::to_string(c.x));
            }
        }
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const ModelStep& s = steps[i];
        if (s.kind != Kind::kTrackStrip) {
            continue;
        }
        const std::vector<Corner> corners = cornersOf(walk.mesh, s, walk.before(i));
        // A strip has at least two corners whatever its value, as the count is value + 2, so the
        // list is never empty here.
        float lowest = corners.front().z;
        for (const Corner& c : corners) {
            lowest = std::min(lowest, c.z);
        }
        // The absolute value lets a ground run dip slightly under z = 0, down to -0.0015.
        const bool ground = std::fabs(lowest) <= kGroundRunHeight;
        const bool upper = lowest >= kUpperRunHeight;
        // The two bands do not meet, so a lowest point of 0.003 fits neither sign. At 0.001 the
        // sign must be +1, and at 0.006 it must be -1.
        if (!((s.sign == 1 && ground) || (s.sign == -1 && upper))) {
            return walk.fail(ModelRule::kStripSign,
                             stepAt(i) + ": a strip of sign " + std::to_string(s.sign) +
                                 " whose lowest point is at z = " + std::to_string(lowest) +
                                 " (+1 within 0.0015 of the ground, -1 from 0.0055 up)");
        }
    }
    return true;
}

// Strips of both kinds may run outside 0-1. Fans, single triangles and quads may not, save for the
// v of a track triangle; flat corners have no pair to test.
bool checkTexCoords(MeshWalk& walk) {
    const auto& steps = walk.mesh.steps;
    auto inside = [](float t) { return t >= 0.0f && t <= 1.0f; };
    for (size_t i = 0; i < steps.size(); ++i) {
        const ModelStep& s = steps[i];
        if (s.kind == Kind::kTrackStrip || s.kind == Kind::kStrip || !isDrawing(s.kind)) {
            continue;
        }
        for (const Corner& c : cornersOf(walk.mesh, s, walk.before(i))) {
            const bool vFree = s.kind == Kind::kTrackTriangle;  // v is the offset plus a constant
            if (c.textured && (!inside(c.u) || (!vFree && !inside(c.v)))) {
                return walk.fail(ModelRule::kTexCoordRange, stepAt(i) + " has a texture pair outside 0-1");
            }
        }
    }
    return true;
}

int32_t countKind(const ModelMesh& mesh, Kind kind) {
    return static_cast<int32_t>(std::count_if(mesh.steps.begin(), mesh.steps.end(),
                                              [&](const ModelStep& s) { return s.kind == kind; }));
}

// Counts steps over the whole model, so one triangle of each form is enough to break the rule.
// Track triangles are a kind of their own and do not count.
bool checkTriangleForm(MeshWalk& walk) {
    if (countKind(walk.mesh, Kind::kTableTriangle) > 0 && countKind(walk.mesh, Kind::kTriangle) > 0) {
        return walk.fail(ModelRule::kOneTriangleForm,
                         "the model draws single triangles both from the tables and "
                         "by value");
    }
    return true;
}

/// The index of the first push: the hull ends there.
size_t gunBlockStart(const ModelMesh& mesh) {
    // With no push in the model the answer is the number of steps, so the whole model counts as
    // hull.
    for (size_t i = 0; i < mesh.steps.size(); ++i) {
        if (mesh.steps[i].kind == Kind::kPushMatrix) {
            return i;
        }
    }
    return mesh.steps.size();
}

float roundedToThousandth(float value) {
    // The work is done in double and narrowed at the end, so the result is the float nearest to
    // the three-decimal number and can be compared bit for bit. 0.0504 becomes 50.4, then 50, then
    // 0.05.
    return static_cast<float>(std::round(static_cast<double>(value) * 1000.0) / 1000.0);
}

// Works out the hull's extent from its corners and asks for the stated footprint to be exactly
// that extent, rounded. Turret and gun parts after the first push do not count.
bool checkFootprint(MeshWalk& walk, const ModelManifestRow& row) {
    const ModelMesh& m = walk.mesh;
    if (m.form == ModelForm::kGun || !m.reportsFootprint) {
        return true;
    }
    // The infinite seeds give way to the first corner, and stay crossed over when no corner comes.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (size_t i = 0; i < gunBlockStart(m); ++i) {
        for (const Corner& c : cornersOf(m, m.steps[i], walk.before(i))) {
            minX = std::min(minX, c.x), minY = std::min(minY, c.y);
            maxX = std::max(maxX, c.x), maxY = std::max(maxY, c.y);
        }
    }
    // True only when no hull step had a corner, as the lower bound is then still +infinity and the
    // upper one -infinity.
    if (!(minX <= maxX)) {
        return walk.fail(ModelRule::kFootprint, "the model reports a footprint but draws no hull");
    }
    const ModelFootprint& f = m.footprint;
    const float want[4] = {roundedToThousandth(minX), roundedToThousandth(minY), roundedToThousandth(maxX),
                           roundedToThousandth(maxY)};
    const float have[4] = {f.minX, f.minY, f.maxX, f.maxY};
    for (int k = 0; k < 4; ++k) {
        // An extent that rounds to zero from below gives -0.0, which does not match a stated 0.0.
        if (!sameBits(want[k], have[k])) {
            return walk.fail(ModelRule::kFootprint,
                             "the footprint (" + std::to_string(f.minX) + ", " + std::to_string(f.minY) +
                                 ", " + std::to_string(f.maxX) + ", " + std::to_string(f.maxY) +
                                 ") is not the hull's extent rounded to 0.001 (" + std::to_string(want[0]) +
                                 ", " + std::to_string(want[1]) + ", " + std::to_string(want[2]) + ", " +
                                 std::to_string(want[3]) + ")");
        }
    }
    // From -0.05 to 0.056 the centre is at 0.003 and breaks the rule, unless the row marks the
    // model as off centre.
    if (!row.footprintOffCentre && std::fabs(0.5f * (f.minX + f.maxX)) > kFootprintCentreReach) {
        return walk.fail(ModelRule::kFootprintCentre,
                         "the footprint's centre lies more than 0.0025 off x = 0");
    }
    return true;
}

bool isPivotTo(const ModelStep& s, ModelTranslation pivotTo) {
    return s.kind == Kind::kTranslate && s.value == static_cast<uint8_t>(pivotTo);
}

// The form says which axes the pivot gives, and the others must be 0. The plain comparison accepts
// -0.0 too, and a form outside the four is refused.
bool pivotFormKept(const ModelPivot& p) {
    switch (p.form) {
        case PivotForm::kXYZ:
            return true;
        case PivotForm::kXY:
            return p.z == 0.0f;
        case PivotForm::kYZ:
            return p.x == 0.0f;
        case PivotForm::kY:
            return p.x == 0.0f && p.z == 0.0f;
    }
    return false;
}

// Follows frames and pivots together. Each way to a pivot must be undone by the matching way back,
// latest first and in the same frame. Push, to gun, elevate, from gun, pop opens a pivot at depth
// 1, closes it there and ends at depth 0.
bool checkStackAndPivots(MeshWalk& walk) {
    const ModelMesh& m = walk.mesh;
    // A translation not yet undone: which pivot it went to, and how many frames were pushed at the
    // time.
    struct Open {
        bool gun;
        int depth;
    };
    std::vector<Open> open;
    int depth = 0;
    for (size_t i = 0; i < m.steps.size(); ++i) {
        const ModelStep& s = m.steps[i];
        if (s.kind == Kind::kPushMatrix) {
            ++depth;
        } else if (s.kind == Kind::kPopMatrix) {
            if (depth == 0) {
                return walk.fail(ModelRule::kStack, stepAt(i) + " pops below the frame of the call");
            }
            // Popping now would drop the translation along with the frame, and its way back would
            // then be applied in the outer one.
            if (!open.empty() && open.back().depth == depth) {
                return walk.fail(ModelRule::kPivotReturn,
                                 stepAt(i) + " pops before the way back from a pivot");
            }
            --depth;
        } else if (s.kind == Kind::kTranslate) {
            const auto t = static_cast<ModelTranslation>(s.value);
            const bool gun = t == ModelTranslation::kToGunPivot || t == ModelTranslation::kFromGunPivot;
            // Tested on the way there and on the way back, on the pivot this step uses; a pivot no
            // step uses is not looked at.
            if (!pivotFormKept(gun ? m.gunPivot : m.turretPivot)) {
                return walk.fail(ModelRule::kPivotReturn,
                                 stepAt(i) + ": a pivot given by some axes has the others 0");
            }
            if (t == ModelTranslation::kToGunPivot || t == ModelTranslation::kToTurretPivot) {
                open.push_back({gun, depth});
            } else if (open.empty() || open.back().gun != gun || open.back().depth != depth) {
                return walk.fail(ModelRule::kPivotReturn, stepAt(i) +
                                                              " translates back from a pivot it did not "
                                                              "translate to");
            } else {
                open.pop_back();
            }
        }
    }
    if (!open.empty()) {
        return walk.fail(ModelRule::kPivotReturn, "a translation to a pivot has no way back");
    }
    // Only a vehicle must end with its frames level; a gun model may leave frames pushed, though
    // the test above still stops it from popping too far.
    if (m.form == ModelForm::kVehicle && depth != 0) {
        return walk.fail(ModelRule::kStack, "the model leaves " + std::to_string(depth) + " frames pushed");
    }
    return true;
}

// Asks for the muzzle to sit straight ahead of the gun pivot, with y left free for the barrel's
// length. It holds only for models that flash, go to the gun pivot and give all three axes, and
// the row can lift it.
bool checkMuzzle(MeshWalk& walk, const ModelManifestRow& row) {
    const ModelMesh& m = walk.mesh;
    const bool usesGunPivot = std::any_of(m.steps.begin(), m.steps.end(), [](const ModelStep& s) {
        return isPivotTo(s, ModelTranslation::kToGunPivot);
    });
    if (countKind(m, Kind::kMuzzleFlash) > 0 && usesGunPivot && m.gunPivot.form == PivotForm::kXYZ &&
        !row.muzzleOffAxis && (!sameBits(m.muzzleX, m.gunPivot.x) || !sameBits(m.muzzleZ, m.gunPivot.z))) {
        return walk.fail(ModelRule::kMuzzleOnAxis, "the muzzle point's x and z are not the gun pivot's");
    }
    return true;
}

bool checkBarrelSlot(MeshWalk& walk) {
    const auto& steps = walk.mesh.steps;
    // The search runs from the back, so it finds the last recoil step. A model without one has
    // nothing to keep.
    auto recoil = std::find_if(steps.rbegin(), steps.rend(),
                               [](const ModelStep& s) { return s.kind == Kind::kRecoil; });
    if (recoil == steps.rend()) {
        return true;
    }
    // In the reversed order, the range from the last step up to the recoil is just the steps that
    // come after it.
    const bool barrel = std::any_of(steps.rbegin(), recoil, [](const ModelStep& s) {
        return s.kind == Kind::kBindTexture && s.value == kBarrelSlot;
    });
    return barrel ||
           walk.fail(ModelRule::kBarrelSlot, "no group after the recoil binds slot 5, the barrel's");
}

// The begin and end steps must frame the model, with three cases: a quad model has neither, a gun
// model must have the end and may have the begin, and any other must have both.
bool checkCulling(MeshWalk& walk, const ModelManifestRow& row) {
    const auto& steps = walk.mesh.steps;
    const int32_t begins = countKind(walk.mesh, Kind::kBeginModel);
    const int32_t ends = countKind(walk.mesh, Kind::kEndModel);
    const bool beginsFirst = !steps.empty() && steps.front().kind == Kind::kBeginModel;
    const bool endsLast = !steps.empty() && steps.back().kind == Kind::kEndModel;
    bool kept = false;
    if (row.rig == ModelRigKind::kQuads) {
        kept = begins == 0 && ends == 0;
    } else if (walk.mesh.form == ModelForm::kGun) {
        // A begin step is optional, but if there is one it must be the first step and the only
        // one. Begin at index 3 gives 1 against 0 and fails.
        kept = begins == (beginsFirst ? 1 : 0) && ends == 1 && endsLast;
    } else {
        kept = begins == 1 && beginsFirst && ends == 1 && endsLast;
    }
    return kept ||
           walk.fail(ModelRule::kCulling, row.rig == ModelRigKind::kQuads
                                              ? "the quad model leaves the culling switch alone"
                                              : "culling goes off at the first step and on at the last");
}

/// A rig step as the rig kinds are written: 'g' an optional run of groups in a canonical sequence.
enum RigToken : char {
    kGroups = 'G',
    // Appears in the canonical sequences only; rigTokens writes the capital letter for a run that
    // is really there.
    kMaybeGroups = 'g',
    kPush = 'P',
    kPop = 'p',
    kToTurret = 't',
    kFromTurret = 'u',
    kToGun = 'v',
    kFromGun = 'w',
    kTraverseToken = 'Z',
    kLeanToken = 'L',
    kElevateToken = 'E',
    kFlashToken = 'F',
    kRecoilToken = 'R',
    // Matches no letter of a canonical sequence, so a step that yields it breaks any rig that has
    // one.
    kOther = '?',
};

// Shortens the steps to one letter for each matrix or gun step and one for each run of binds,
// colours and drawings. Bind, fan, push, traverse, lean, bind, fan, pop becomes GPZLGp.
std::string rigTokens(const ModelMesh& mesh) {
    std::string tokens;
    for (const ModelStep& s : mesh.steps) {
        char token = kOther;
        switch (s.kind) {
            case Kind::kBeginModel:
            case Kind::kEndModel:
            case Kind::kOptionalPart:
                // These steps leave no letter and do not split a run, so an optional part reads as
                // part of the groups around it.
                continue;
            case Kind::kPushMatrix:
                token = kPush;
                break;
            case Kind::kPopMatrix:
                token = kPop;
                break;
            case Kind::kTranslate:
                // The letters follow the numeric order of the translations: to and from the turret
                // pivot, then to and from the gun pivot. The cap keeps the index inside the
                // string.
                token = "tuvw"[std::min<uint8_t>(s.value, 3)];
                break;
            case Kind::kTraverse:
                token = kTraverseToken;
                break;
            case Kind::kLean:
                token = kLeanToken;
                break;
            case Kind::kElevate:
                token = kElevateToken;
                break;
            case Kind::kMuzzleFlash:
                token = kFlashToken;
                break;
            case Kind::kRecoil:
                token = kRecoilToken;
                break;
            // Keeps the unmatched letter, so a counter-traverse fits none of the canonical
            // sequences.
            case Kind::kCounterTraverse:
                break;
            default:
                token = kGroups;
                break;
        }
        // A group letter is added only if the last letter is not one already, so ten steps of
        // binds and fans still give a single G.
        if (token != kGroups || tokens.empty() || tokens.back() != kGroups) {
            tokens.push_back(token);
        }
    }
    return tokens;
}

// The order of matrix and gun steps each rig must have. A small g marks a place where groups may
// stand but need not; a step elsewhere in the order makes the model a different rig.
const char* canonicalRig(ModelRigKind kind) {
    switch (kind) {
        case ModelRigKind::kFixed:
            return "g";
        case ModelRigKind::kTurret:
            return "gPZLgp";
        case ModelRigKind::kTurretOnPivot:
            return "gPtZugp";
        case ModelRigKind::kOnePivot:
            return "gPvZEwgFRgp";
        case ModelRigKind::kFull:
            return "gPZLgvEwgFRgp";
        case ModelRigKind::kFullNoFlash:
            return "gPZLgvEwgRgp";
        case ModelRigKind::kTurretPivot:
            return "gPtZuLgvEwgFRgp";
        case ModelRigKind::kPivotTwice:
            return "gPtZLugvEwgFRgp";
        case ModelRigKind::kFullSecondFrame:
            return "gPZLgPvEwFRgpp";
        case ModelRigKind::kQuads:
            return "gPZFp";
        case ModelRigKind::kGun:
            // The gun rig has no fixed sequence, so checkRig passes over the comparison and relies
            // on its other tests.
            return nullptr;
    }
    return nullptr;
}

/// Whether the tokens follow the canonical sequence, its optional group runs present or not.
bool followsRig(const std::string& tokens, const char* canonical) {
    // Goes through both strings once. PZLGp against gPZLgp skips the first g because the token is
    // P, matches the rest letter by letter, and ends with both used up.
    size_t j = 0;
    const size_t n = std::strlen(canonical);
    for (char token : tokens) {
        // An optional place is skipped only when the token is not a group run. The sequences never
        // have two such places side by side, so there is no choice to go back on.
        while (j < n && canonical[j] == kMaybeGroups && token != kGroups) {
            ++j;
        }
        // Tokens remain but the sequence is finished, so the model has steps too many.
        if (j == n) {
            return false;
        }
        const char want = canonical[j] == kMaybeGroups ? static_cast<char>(kGroups) : canonical[j];
        if (token != want) {
            return false;
        }
        ++j;
    }
    // Optional places at the end may stay empty; a required letter left over means that a step is
    // missing.
    while (j < n && canonical[j] == kMaybeGroups) {
        ++j;
    }
    return j == n;
}

// Form and rig must agree both ways before the sequence is compared, so a vehicle cannot escape
// the comparison by naming the gun rig.
bool checkRig(MeshWalk& walk, const ModelManifestRow& row) {
    const bool gunForm = walk.mesh.form == ModelForm::kGun;
    if (gunForm != (row.rig == ModelRigKind::kGun)) {
        return walk.fail(ModelRule::kRig, "a gun model has the gun rig, and only a gun model");
    }
    const char* canonical = canonicalRig(row.rig);
    if (canonical != nullptr && !followsRig(rigTokens(walk.mesh), canonical)) {
        return walk.fail(ModelRule::kRig,
                         std::string("the rig steps are not those of the rig ") + rigKindName(row.rig));
    }
    if (gunForm && countKind(walk.mesh, Kind::kTraverse) > 0) {
        return walk.fail(ModelRule::kRig, "a gun model turns its base against the traverse, never with it");
    }
    return true;
}

// Writes groups for the messages: 3 for a bound group, [3] for an optional one, (3) for one that
// draws under an earlier bind, c for a colour and - for an empty list.
std::string groupText(const std::vector<ManifestGroup>& groups) {
    if (groups.empty()) {
        return "-";
    }
    std::string text;
    for (const ManifestGroup& g : groups) {
        std::string slot = g.slot == ManifestGroup::kColour ? "c" : std::to_string(g.slot);
        text += (text.empty() ? "" : " ") + (g.optional ? "[" + slot + "]"
                                             : g.bound  ? slot
                                                        : "(" + slot + ")");
    }
    return text;
}

std::string slotText(const std::vector<int32_t>& slots) {
    std::string text;
    for (int32_t slot : slots) {
        text += (text.empty() ? "" : " ") + std::to_string(slot);
    }
    return text.empty() ? "-" : text;
}

/// The slots the mesh binds, and its groups, against the row's set of slots (and its count of groups).
bool checkSlotSet(MeshWalk& walk, const ModelManifestRow& row, bool countGroups) {
    // Compares slots as a set, so neither their order nor repeated binds matter here. The group
    // count is compared only when the caller asks for it.
    const std::vector<MeshGroup> groups = meshGroups(walk.mesh);
    std::vector<int32_t> bound;
    // -1 means that no group is optional and is compared with the row's value as it stands. If
    // several groups are optional, the last one counts.
    int32_t optionalSlot = -1;
    for (const MeshGroup& g : groups) {
        // Colour groups have no slot, and an unbound group only goes on with one bound before, so
        // neither adds to the set.
        if (g.group.bound && g.group.slot != ManifestGroup::kColour) {
            bound.push_back(g.group.slot);
        }
        if (g.group.optional) {
            optionalSlot = g.group.slot;
        }
    }
    std::sort(bound.begin(), bound.end());
    // Removing repeats works on neighbours only and so needs the sort. Binds 2, 0, 2 become 0, 2,
    // and the row's slots must come in the same ascending form.
    bound.erase(std::unique(bound.begin(), bound.end()), bound.end());
    const std::vector<int32_t> want = rowSlots(row);
    if (bound != want) {
        return walk.fail(ModelRule::kSlots,
                         "the groups bind slots " + slotText(bound) + ", the row says " + slotText(want));
    }
    if (!row.staged && optionalSlot != row.optionalSlot) {
        return walk.fail(ModelRule::kSlots, "the optional group binds slot " + std::to_string(optionalSlot) +
                                                ", the row says " + std::to_string(row.optionalSlot));
    }
    // Counts groups of all sorts, including the colour and unbound ones left out of the slot set.
    if (countGroups && static_cast<int32_t>(groups.size()) != row.groupCount) {
        return walk.fail(ModelRule::kSlots, std::to_string(groups.size()) + " part groups, the row says " +
                                                std::to_string(row.groupCount));
    }
    return true;
}

bool checkSlots(MeshWalk& walk, const ModelManifestRow& row, ModelCheckScope scope) {
    if (scope == ModelCheckScope::kStandIn || !row.staged) {
        return checkSlotSet(walk, row, scope == ModelCheckScope::kFull);
    }
    std::array<std::vector<ManifestGroup>, 4> stages;
    for (const MeshGroup& g : meshGroups(walk.mesh)) {
        // The stage is used as an index, so the stages must be numbered hull, turret, gun, barrel,
        // in step with the row's lists and the names below.
        stages[static_cast<size_t>(g.stage)].push_back(g.group);
    }
    const std::array<const std::vector<ManifestGroup>*, 4> want = {&row.hull, &row.turret, &row.gun,
                                                                   &row.barrel};
    const char* names[] = {"hull", "turret", "gun", "barrel"};
    for (size_t k = 0; k < stages.size(); ++k) {
        // Each stage's list must match in order and length, so two groups swapped within the
        // turret are a break even though the slot set is the same.
        if (stages[k] != *want[k]) {
            return walk.fail(ModelRule::kSlots, std::string("the ") + names[k] + " groups are " +
                                                    groupText(stages[k]) + ", the row says " +
                                                    groupText(*want[k]));
        }
    }
    return true;
}

// Holds the number of drawing steps of each kind against the row, then the track strips. A fan of
// ten triangles counts as one, the same as a fan of two.
bool checkCounts(MeshWalk& walk, const ModelManifestRow& row) {
    const ModelMesh& m = walk.mesh;
    const std::pair<Kind, int32_t> counts[] = {
        {Kind::kFan, row.fans},
        {Kind::kStrip, row.plainStrips},
        {Kind::kTableTriangle, row.tableTriangles},
        {Kind::kTriangle, row.valueTriangles},
        {Kind::kTrackTriangle, row.trackTriangles},
        {Kind::kQuad, row.quads},
        {Kind::kFlatFan, row.flatFans},
        {Kind::kFlatTriangle, row.flatTriangles},
    };
    // Runs parallel to the pairs above: an entry added to one needs its name at the same place in
    // the other.
    const char* names[] = {"fans",  "plain strips", "table triangles", "value triangles", "track triangles",
                           "quads", "flat fans",    "flat triangles"};
    for (size_t k = 0; k < std::size(counts); ++k) {
        const int32_t have = countKind(m, counts[k].first);
        if (have != counts[k].second) {
            return walk.fail(ModelRule::kCounts, std::to_string(have) + " " + names[k] + ", the row says " +
                                                     std::to_string(counts[k].second));
        }
    }
    const bool table = row.tableTriangles > 0, value = row.valueTriangles > 0;
    const TriangleForm form = table   ? TriangleForm::kTable
                              : value ? TriangleForm::kValue
                                      : TriangleForm::kNone;
    // A row without table or by-value triangles passes whatever form it states.
    if (form != row.triangles && !(form == TriangleForm::kNone)) {
        return walk.fail(ModelRule::kCounts, "the single triangles are not of the row's form");
    }
    std::vector<ManifestStrip> strips;
    for (const ModelStep& s : m.steps) {
        if (s.kind == Kind::kTrackStrip) {
            strips.push_back({s.side, s.sign, s.value});
        }
    }
    if (!row.staged) {
        // A row without stages knows only how many strips there are, so their sides, signs and
        // lengths go uncompared.
        return static_cast<int32_t>(strips.size()) == row.stripCount ||
               walk.fail(ModelRule::kCounts, std::to_string(strips.size()) + " track strips, the row says " +
                                                 std::to_string(row.stripCount));
    }
    // Compared in drawing order, so the same strips in another order do not pass.
    if (strips != row.strips) {
        return walk.fail(ModelRule::kCounts,
                         "the track strips are not the row's, side, sign and length in order");
    }
    return true;
}

bool samePivot(const ModelPivot& a, const ModelPivot& b) {
    return a.form == b.form && sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

bool usesPivot(const ModelMesh& m, ModelTranslation to) {
    return std::any_of(m.steps.begin(), m.steps.end(), [&](const ModelStep& s) { return isPivotTo(s, to); });
}

// Compares the constants with the row bit for bit. Presence must agree in both directions: a
// constant in use needs a value in the row, and a value in the row needs a step that uses it.
bool checkConstants(MeshWalk& walk, const ModelManifestRow& row) {
    const ModelMesh& m = walk.mesh;
    auto fault = [&](const std::string& what) { return walk.fail(ModelRule::kConstants, what); };
    if (m.reportsFootprint != row.footprint.has_value()) {
        return fault(row.footprint ? "the row gives a footprint the model does not report"
                                   : "the model reports a footprint the row says it has none of");
    }
    if (row.footprint) {
        const ModelFootprint& f = *row.footprint;
        if (!sameBits(f.minX, m.footprint.minX) || !sameBits(f.minY, m.footprint.minY) ||
            !sameBits(f.maxX, m.footprint.maxX) || !sameBits(f.maxY, m.footprint.maxY)) {
            return fault("the footprint is not the row's");
        }
    }
    const bool turret = usesPivot(m, ModelTranslation::kToTurretPivot);
    const bool gun = usesPivot(m, ModelTranslation::kToGunPivot);
    // Presence is tested first, so the row's value is read only when it exists. A pivot that no
    // step goes to is not compared, whatever the mesh holds for it.
    if (turret != row.turretPivot.has_value() || (turret && !samePivot(m.turretPivot, *row.turretPivot))) {
        return fault("the turret pivot is not the row's (value and the axes it gives)");
    }
    if (gun != row.gunPivot.has_value() || (gun && !samePivot(m.gunPivot, *row.gunPivot))) {
        return fault("the gun pivot is not the row's (value and the axes it gives)");
    }
    const bool flash = countKind(m, Kind::kMuzzleFlash) > 0;
    // The order matters in the same way: the point and the scale are compared only for a model
    // that has a flash step.
    if (flash != row.hasMuzzle ||
        (flash && (!sameBits(m.muzzleX, row.muzzle[0]) || !sameBits(m.muzzleY, row.muzzle[1]) ||
                   !sameBits(m.muzzleZ, row.muzzle[2]) || !sameBits(m.muzzleScale, row.muzzleScale)))) {
        return fault("the muzzle point or the flash scale is not the row's");
    }
    const bool recoil = countKind(m, Kind::kRecoil) > 0;
    if (recoil != row.recoilLength.has_value() || (recoil && !sameBits(m.recoilLength, *row.recoilLength))) {
        return fault("the recoil length is not the row's");
    }
    // The row's rest value matters only to a model that leans; checkModelMesh asks for 0.0 in any
    // case.
    if (countKind(m, Kind::kLean) > 0 && !sameBits(m.leanRest, row.leanRest)) {
        return fault("the lean's rest value is not the row's");
    }
    return true;
}

}  // namespace

const char* modelRuleName(ModelRule rule) {
    const auto index = static_cast<size_t>(rule);
    // A number past the end of the table gives a question mark instead of a read outside it.
    return index < kRuleNames.size() ? kRuleNames[index] : "?";
}

std::string ModelRuleBreak::message() const {
    return std::string(modelRuleName(rule)) + ": " + detail;
}

// Splits the steps into groups and notes the stage of each. A bind or colour opens a group, the
// drawing steps after it join it, and other steps close it. Bind 5, fan, recoil, fan gives two
// groups: slot 5 bound, then slot 5 unbound in the barrel stage.
std::vector<MeshGroup> meshGroups(const ModelMesh& mesh) {
    std::vector<MeshGroup> groups;
    ModelStage stage = ModelStage::kHull;
    bool open = false;  // a group takes the drawing steps that follow
    int32_t lastSlot = kNoSlot;
    // One past the last step covered by the latest optional part; a bind or colour below this
    // index is marked optional.
    size_t optionalUntil = 0;
    for (size_t i = 0; i < mesh.steps.size(); ++i) {
        const ModelStep& s = mesh.steps[i];
        switch (s.kind) {
            case Kind::kBindTexture:
            case Kind::kColour: {
                MeshGroup g;
                g.stage = stage;
                g.group.slot =
                    s.kind == Kind::kColour ? ManifestGroup::kColour : static_cast<int32_t>(s.value);
                g.group.optional = i < optionalUntil;
                if (s.kind == Kind::kBindTexture) {
                    // A colour leaves the remembered slot alone, so an unbound group that comes
                    // later is still listed under the last texture slot.
                    lastSlot = s.value;
                }
                groups.push_back(g);
                open = true;
                // Skips the closing test below, which would otherwise shut the group just opened.
                continue;
            }
            case Kind::kOptionalPart:
                // The count starts behind this step: at index 4 with value 3, steps 5 to 7 are
                // optional and the limit is 8.
                optionalUntil = i + 1 + s.value;
                continue;
            case Kind::kPushMatrix:
                // Only a vehicle's first push leaves the hull. A gun model stays in the hull stage
                // until a gun pivot, elevation or recoil step.
                if (mesh.form == ModelForm::kVehicle && stage == ModelStage::kHull) {
                    stage = ModelStage::kTurret;
                }
                break;
            case Kind::kTranslate:
                // The stage only moves forward, so going to the gun pivot again after the recoil
                // does not take a group back out of the barrel stage.
                if (s.value == static_cast<uint8_t>(ModelTranslation::kToGunPivot) &&
                    stage < ModelStage::kGun) {
                    stage = ModelStage::kGun;
                }
                break;
            case Kind::kElevate:
                stage = std::max(stage, ModelStage::kGun);
                break;
            case Kind::kRecoil:
                stage = ModelStage::kBarrel;
                break;
            default:
                break;
        }
        if (!isDrawing(s.kind)) {
            open = false;
            continue;
        }
        // Drawing goes on after a matrix or gun step without a new bind, so a fresh group is
        // opened under the last slot and marked as unbound.
        if (!open) {
            MeshGroup g;
            g.stage = stage;
            g.group.slot = lastSlot;
            g.group.bound = false;
            groups.push_back(g);
            open = true;
        }
        MeshGroup& g = groups.back();
        if (s.kind == Kind::kFan || s.kind == Kind::kFlatFan) {
            ++g.fans;
        } else if (s.kind == Kind::kTrackStrip || s.kind == Kind::kStrip) {
            ++g.strips;
        } else {
            ++g.singles;
        }
    }
    return groups;
}

std::optional<ModelRuleBreak> checkModelMesh(const ModelMesh& mesh, const ModelManifestRow& row,
                                             ModelCheckScope scope) {
    MeshWalk walk(mesh);
    // Each rule reads the tables only once the steps are known to find their data there.
    const bool kept = walk.tablesFit() && checkFinite(walk) && checkStepValues(walk) && checkSizes(walk) &&
                      checkFansFirst(walk) && checkSlotZero(walk) && checkGunSteps(walk) &&
                      checkTracks(walk) && checkTexCoords(walk) && checkTriangleForm(walk) &&
                      checkFootprint(walk, row) && checkStackAndPivots(walk) && checkMuzzle(walk, row) &&
                      checkBarrelSlot(walk) && checkCulling(walk, row) && checkRig(walk, row) &&
                      (sameBits(mesh.leanRest, 0.0f) ||
                       walk.fail(ModelRule::kLeanRest, "the lean's rest value is not 0.0")) &&
                      checkSlots(walk, row, scope) &&
                      (scope == ModelCheckScope::kStandIn || checkCounts(walk, row)) && checkConstants(walk, row);
    if (kept) {
        return std::nullopt;
    }
    // A rule answers false only through fail, so the break is set whenever this line is reached.
    return walk.fault;
}
