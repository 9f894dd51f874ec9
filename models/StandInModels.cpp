// The stand-in meshes, built from the rows of the model manifest.
#include "models/StandInModels.h"

#include <algorithm>
#include <array>
#include <string_view>

extern const std::string_view kProjectModelManifest;

namespace {

using namespace model_steps;
using Kind = ModelStepKind;

/// A corner with its texture pair.
struct Corner {
    float x, y, z, u, v;
};

constexpr int32_t kRunningGearSlot = 0;
constexpr int32_t kBarrelSlot = 5;
constexpr std::array<int32_t, 2> kTurretSlots = {3, 4};
constexpr float kTrackHeight = 0.018f;  // the top run lies here, the ground run reaches up to it
constexpr float kTrackShare = 0.18f;    // of the hull's width
constexpr int32_t kTrackSegments = 4;   // a run is a strip of twice as many triangles
constexpr float kHullFloor = 0.012f;
constexpr float kBarrelHalf = 0.0022f;
constexpr float kDefaultRecoil = -0.012f;

/// What the rig of a row has.
struct RigParts {
    bool turret = false;        ///< a turret frame (push, traverse, pop)
    bool turretPivot = false;   ///< the traverse about the turret pivot
    bool leanInsidePivot = false;
    bool lean = false;
    bool gun = false;           ///< the gun's elevation about its pivot
    bool onePivot = false;      ///< traverse and elevation about one pivot, the mount in the elevated frame
    bool flash = false;
};

RigParts rigParts(ModelRigKind rig) {
    RigParts p;
    switch (rig) {
        case ModelRigKind::kTurret:
            p.turret = p.lean = true;
            break;
        case ModelRigKind::kTurretOnPivot:
            p.turret = p.turretPivot = true;
            break;
        case ModelRigKind::kOnePivot:
            p.turret = p.gun = p.onePivot = p.flash = true;
            break;
        case ModelRigKind::kFull:
        case ModelRigKind::kFullSecondFrame:
            p.turret = p.lean = p.gun = p.flash = true;
            break;
        case ModelRigKind::kFullNoFlash:
            p.turret = p.lean = p.gun = true;
            break;
        case ModelRigKind::kTurretPivot:
            p.turret = p.turretPivot = p.lean = p.gun = p.flash = true;
            break;
        case ModelRigKind::kPivotTwice:
            p.turret = p.turretPivot = p.lean = p.leanInsidePivot = p.gun = p.flash = true;
            break;
        default:
            break;
    }
    return p;
}

/// The tables and steps of a stand-in while it is built.
class StandInBuilder {
public:
    explicit StandInBuilder(BuiltModelMesh& out) : m(out) {}

    void step(ModelStep s) { m.steps.push_back(s); }
    void bind(int32_t slot) { step(model_steps::bind(slot)); }

    /// A flat four-cornered face as a fan of two.
    void face(Corner a, Corner b, Corner c, Corner d) {
        step(fan(2));
        for (const Corner& k : {a, b, c, d}) {
            put(k);
        }
    }

    /// The four sides of a box between z0 and z1, and its top when asked; each face mapped over the picture.
    void box(float x0, float x1, float y0, float y1, float z0, float z1, bool top) {
        face({x0, y0, z0, 0, 0}, {x1, y0, z0, 1, 0}, {x1, y0, z1, 1, 1}, {x0, y0, z1, 0, 1});
        face({x1, y1, z0, 0, 0}, {x0, y1, z0, 1, 0}, {x0, y1, z1, 1, 1}, {x1, y1, z1, 0, 1});
        face({x0, y1, z0, 0, 0}, {x0, y0, z0, 1, 0}, {x0, y0, z1, 1, 1}, {x0, y1, z1, 0, 1});
        face({x1, y0, z0, 0, 0}, {x1, y1, z0, 1, 0}, {x1, y1, z1, 1, 1}, {x1, y0, z1, 0, 1});
        if (top) {
            face({x0, y0, z1, 0, 0}, {x1, y0, z1, 1, 0}, {x1, y1, z1, 1, 1}, {x0, y1, z1, 0, 1});
        }
    }

    /// A track run along y from y0 to y1: pairs of corners from `a` to `b` across the run, v one link a segment.
    void trackRun(TrackSide side, int sign, float y0, float y1, Corner a, Corner b) {
        step(trackStrip(2 * kTrackSegments, side, sign));
        for (int32_t i = 0; i <= kTrackSegments; ++i) {
            const float y = y0 + (y1 - y0) * static_cast<float>(i) / kTrackSegments;
            const float v = static_cast<float>(i);
            put({a.x, y, a.z, 0.0f, v});
            put({b.x, y, b.z, 1.0f, v});
        }
    }

    /// The barrel: four sides from a square about `from` to one about `to`, and its muzzle face.
    void barrel(const float from[3], const float to[3]) {
        auto at = [&](const float c[3], float dx, float dz, float u, float v) {
            return Corner{c[0] + dx, c[1], c[2] + dz, u, v};
        };
        const float h = kBarrelHalf;
        const std::array<std::array<float, 2>, 5> ring = {{{-h, -h}, {h, -h}, {h, h}, {-h, h}, {-h, -h}}};
        for (size_t k = 0; k < 4; ++k) {
            face(at(from, ring[k][0], ring[k][1], 0, 0), at(to, ring[k][0], ring[k][1], 0, 1),
                 at(to, ring[k + 1][0], ring[k + 1][1], 1, 1), at(from, ring[k + 1][0], ring[k + 1][1], 1, 0));
        }
        face(at(to, -h, -h, 0, 0), at(to, h, -h, 1, 0), at(to, h, h, 1, 1), at(to, -h, h, 0, 1));
    }

    void quad(Corner a, Corner b, Corner c, Corner d) {
        step(model_steps::step(Kind::kQuad));
        for (const Corner& k : {a, b, c, d}) {
            m.quads.insert(m.quads.end(), {k.x, k.y, k.z, k.u, k.v});
        }
    }

    size_t stepCount() const { return m.steps.size(); }
    void setStepValue(size_t i, size_t value) { m.steps[i].value = static_cast<uint8_t>(value); }

private:
    void put(const Corner& k) {
        m.points.insert(m.points.end(), {k.x, k.y, k.z});
        m.texCoords.insert(m.texCoords.end(), {k.u, k.v});
    }

    BuiltModelMesh& m;
};

bool hasSlot(const std::vector<int32_t>& slots, int32_t slot) {
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
}

void takeSlot(std::vector<int32_t>& slots, int32_t slot) {
    slots.erase(std::remove(slots.begin(), slots.end(), slot), slots.end());
}

/// The quad model: a box of eight quads, three on its roof (slot 1), four sides (slot 2), a front plate
/// (slot 3), then the turning frame of its flash.
void buildQuadModel(StandInBuilder& b) {
    constexpr float x0 = -0.02f, x1 = 0.02f, y0 = -0.025f, y1 = 0.025f, top = 0.03f;
    b.bind(1);
    for (int32_t k = 0; k < 3; ++k) {
        const float ya = y0 + (y1 - y0) * static_cast<float>(k) / 3.0f;
        const float yb = y0 + (y1 - y0) * static_cast<float>(k + 1) / 3.0f;
        b.quad({x0, ya, top, 0, 0}, {x1, ya, top, 1, 0}, {x1, yb, top, 1, 1}, {x0, yb, top, 0, 1});
    }
    b.bind(2);
    b.quad({x0, y0, 0, 0, 0}, {x1, y0, 0, 1, 0}, {x1, y0, top, 1, 1}, {x0, y0, top, 0, 1});
    b.quad({x1, y1, 0, 0, 0}, {x0, y1, 0, 1, 0}, {x0, y1, top, 1, 1}, {x1, y1, top, 0, 1});
    b.quad({x0, y1, 0, 0, 0}, {x0, y0, 0, 1, 0}, {x0, y0, top, 1, 1}, {x0, y1, top, 0, 1});
    b.quad({x1, y0, 0, 0, 0}, {x1, y1, 0, 1, 0}, {x1, y1, top, 1, 1}, {x1, y0, top, 0, 1});
    b.bind(3);
    const float front = y1 + 0.001f;
    b.quad({-0.008f, front, 0.012f, 0, 0}, {0.008f, front, 0.012f, 1, 0}, {0.008f, front, 0.024f, 1, 1},
           {-0.008f, front, 0.024f, 0, 1});
    b.step(step(Kind::kPushMatrix));
    b.step(step(Kind::kTraverse));
    b.step(step(Kind::kMuzzleFlash));
    b.step(step(Kind::kPopMatrix));
}

/// The slot-0 group: a run along the ground and one over the top on each side, or wheel boxes where the
/// row draws no tracks.
void buildRunningGear(StandInBuilder& b, const ModelFootprint& f, bool tracks) {
    const float track = kTrackShare * (f.maxX - f.minX);
    b.bind(kRunningGearSlot);
    if (!tracks) {
        b.box(f.minX, f.minX + track, f.minY, f.maxY, 0.0f, kTrackHeight, false);
        b.box(f.maxX - track, f.maxX, f.minY, f.maxY, 0.0f, kTrackHeight, false);
        return;
    }
    for (const TrackSide side : {TrackSide::kLeft, TrackSide::kRight}) {
        const float out = side == TrackSide::kLeft ? f.minX : f.maxX;
        const float in = side == TrackSide::kLeft ? f.minX + track : f.maxX - track;
        b.trackRun(side, 1, f.minY, f.maxY, {out, 0, 0.0f, 0, 0}, {out, 0, kTrackHeight, 0, 0});
        b.trackRun(side, -1, f.minY, f.maxY, {out, 0, kTrackHeight, 0, 0}, {in, 0, kTrackHeight, 0, 0});
    }
}

float hullTopOf(const ModelManifestRow& row) {
    float top = 0.05f;
    if (row.gunPivot) {
        top = row.gunPivot->z - 0.03f;
    } else if (row.turretPivot && row.turretPivot->z > 0.0f) {
        top = row.turretPivot->z - 0.02f;
    }
    return std::clamp(top, 0.03f, 0.08f);
}

void buildVehicleModel(StandInBuilder& b, const ModelManifestRow& row, const ModelFootprint& f) {
    const RigParts rig = rigParts(row.rig);
    std::vector<int32_t> hull = rowSlots(row);
    const bool gear = hasSlot(hull, kRunningGearSlot);
    takeSlot(hull, kRunningGearSlot);
    const bool barrelGroup = rig.gun && hasSlot(hull, kBarrelSlot);
    if (barrelGroup) {
        takeSlot(hull, kBarrelSlot);
    }
    if (row.optionalSlot >= 0) {
        takeSlot(hull, row.optionalSlot);
    }
    std::vector<int32_t> turret;
    if (rig.turret) {
        for (int32_t slot : kTurretSlots) {
            if (hasSlot(hull, slot)) {
                turret.push_back(slot);
                takeSlot(hull, slot);
            }
        }
        if (turret.empty() && hull.size() > 1) {
            turret.push_back(hull.back());
            hull.pop_back();
        }
    }

    const float top = hullTopOf(row);
    b.step(step(Kind::kBeginModel));
    if (gear) {
        buildRunningGear(b, f, rowStripCount(row) > 0);
    }
    // The hull's body in bands, one a slot, the deck on the last; inside the tracks' outer faces.
    const float inset = gear ? 0.002f : 0.0f;
    const size_t bands = std::max<size_t>(hull.size(), 1);
    for (size_t k = 0; k < bands; ++k) {
        if (k < hull.size()) {
            b.bind(hull[k]);
        }
        const float z0 = kHullFloor + (top - kHullFloor) * static_cast<float>(k) / static_cast<float>(bands);
        const float z1 = kHullFloor + (top - kHullFloor) * static_cast<float>(k + 1) / static_cast<float>(bands);
        b.box(f.minX + inset, f.maxX - inset, f.minY, f.maxY, z0, z1, k + 1 == bands);
    }
    if (row.optionalSlot >= 0) {
        const size_t opening = b.stepCount();
        b.step(step(Kind::kOptionalPart));
        b.bind(row.optionalSlot);
        const float half = 0.3f * (f.maxX - f.minX) * 0.5f;
        b.box(-half, half, f.minY + 0.01f, f.minY + 0.04f, top, top + 0.012f, true);
        b.setStepValue(opening, b.stepCount() - opening - 1);
    }
    if (!rig.turret) {
        b.step(step(Kind::kEndModel));
        return;
    }

    b.step(step(Kind::kPushMatrix));
    if (rig.onePivot) {
        b.step(translate(ModelTranslation::kToGunPivot));
        b.step(step(Kind::kTraverse));
        b.step(step(Kind::kElevate));
        b.step(translate(ModelTranslation::kFromGunPivot));
    } else if (rig.turretPivot) {
        b.step(translate(ModelTranslation::kToTurretPivot));
        b.step(step(Kind::kTraverse));
        if (rig.leanInsidePivot) {
            b.step(step(Kind::kLean));
        }
        b.step(translate(ModelTranslation::kFromTurretPivot));
        if (rig.lean && !rig.leanInsidePivot) {
            b.step(step(Kind::kLean));
        }
    } else {
        b.step(step(Kind::kTraverse));
        if (rig.lean) {
            b.step(step(Kind::kLean));
        }
    }

    // The turret block (an open mount's gun mount), its sides under the first turret slot, its top under
    // the last.
    const ModelPivot centre = row.gunPivot ? *row.gunPivot : row.turretPivot ? *row.turretPivot : ModelPivot{};
    float x0, x1, y0, y1, z0, z1;
    if (rig.onePivot) {
        x0 = centre.x - 0.012f, x1 = centre.x + 0.012f;
        y0 = centre.y - 0.012f, y1 = centre.y + 0.01f;
        z0 = centre.z - 0.014f, z1 = centre.z + 0.008f;
    } else {
        const float half = 0.3f * (f.maxX - f.minX);
        const float y = row.gunPivot ? centre.y - 0.015f : centre.y;
        x0 = centre.x - half, x1 = centre.x + half;
        y0 = y - 0.028f, y1 = y + 0.028f;
        z0 = top, z1 = row.gunPivot ? centre.z + 0.012f : top + 0.025f;
    }
    if (!turret.empty()) {
        b.bind(turret.front());
    }
    b.box(x0, x1, y0, y1, z0, z1, turret.size() < 2);
    if (turret.size() >= 2) {
        b.bind(turret.back());
        b.face({x0, y0, z1, 0, 0}, {x1, y0, z1, 1, 0}, {x1, y1, z1, 1, 1}, {x0, y1, z1, 0, 1});
    }

    if (rig.gun && !rig.onePivot) {
        b.step(translate(ModelTranslation::kToGunPivot));
        b.step(step(Kind::kElevate));
        b.step(translate(ModelTranslation::kFromGunPivot));
    }
    if (rig.flash) {
        b.step(step(Kind::kMuzzleFlash));
    }
    if (rig.gun) {
        b.step(step(Kind::kRecoil));
        if (barrelGroup) {
            b.bind(kBarrelSlot);
        }
        const float from[3] = {centre.x, centre.y, centre.z};
        const float to[3] = {row.muzzle[0], row.muzzle[1], row.muzzle[2]};
        b.barrel(from, to);
    }
    b.step(step(Kind::kPopMatrix));
    b.step(step(Kind::kEndModel));
}

}  // namespace

std::unique_ptr<BuiltModelMesh> buildStandInMesh(const ModelManifestRow& row) {
    auto built = std::make_unique<BuiltModelMesh>();
    built->name = row.routine;
    StandInBuilder b(*built);
    ModelMesh& mesh = built->mesh;
    // A row without a footprint still stands on a hull of an ordinary size.
    const ModelFootprint f = row.footprint.value_or(ModelFootprint{-0.035f, -0.08f, 0.035f, 0.08f});
    if (row.rig == ModelRigKind::kQuads) {
        buildQuadModel(b);
    } else {
        buildVehicleModel(b, row, f);
    }
    mesh.name = built->name.c_str();
    mesh.form = row.form;
    mesh.steps = built->steps;
    mesh.points = built->points;
    mesh.texCoords = built->texCoords;
    mesh.quads = built->quads;
    mesh.footprint = f;
    mesh.reportsFootprint = row.footprint.has_value();
    mesh.leanRest = row.leanRest;
    mesh.turretPivot = row.turretPivot.value_or(ModelPivot{});
    mesh.gunPivot = row.gunPivot.value_or(ModelPivot{});
    mesh.muzzleX = row.muzzle[0];
    mesh.muzzleY = row.muzzle[1];
    mesh.muzzleZ = row.muzzle[2];
    mesh.muzzleScale = row.muzzleScale;
    mesh.recoilLength = row.recoilLength.value_or(kDefaultRecoil);
    return built;
}

const ModelManifest& projectModelManifest() {
    static const ModelManifest manifest = parseModelManifest(kProjectModelManifest);
    return manifest;
}

const ModelMesh* standInVehicleMesh(int32_t routine) {
    constexpr size_t kRoutines = 99;
    static std::array<std::unique_ptr<BuiltModelMesh>, kRoutines> built;
    if (static_cast<uint32_t>(routine) >= kRoutines) {
        return nullptr;
    }
    std::unique_ptr<BuiltModelMesh>& slot = built[static_cast<size_t>(routine)];
    if (!slot) {
        const ModelManifestRow* row = projectModelManifest().find(ModelForm::kVehicle, routine);
        if (row == nullptr) {
            return nullptr;
        }
        slot = buildStandInMesh(*row);
    }
    return &slot->mesh;
}
