// The generic shapes, built once from a few dimensions: boxes as fans of two, side plates as wider fans,
// the tracks as strips and the hull model's wheels as flat polygons.

#include "models/GenericModels.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

namespace {

using namespace model_steps;

struct Point {
    float x, y, z;
};

// The tables of one shape while it is built, and the steps that draw them.
struct MeshSource {
    // Steps and tables are filled side by side: a step takes its data from where the step before
    // it stopped, so a step and its points must be added in the same order.
    std::vector<ModelStep> steps;
    std::vector<float> points, pairs, flat, colours;

    // A textured fan or strip over the points, each mapped flat onto the picture by two of its axes.
    void textured(ModelStep step, std::initializer_list<Point> at, int uAxis, int vAxis, float lo, float span) {
        steps.push_back(step);
        for (const Point& p : at) {
            const float c[3] = {p.x, p.y, p.z};
            points.insert(points.end(), {p.x, p.y, p.z});
            // The clamp keeps a corner beyond the mapped range at the picture's border. With lo
            // -0.1 and span 0.2, y = 0 maps to 0.5, while y = 0.11 would give 1.05 and becomes 1.
            pairs.push_back(std::clamp((c[uAxis] - lo) / span, 0.0f, 1.0f));
            pairs.push_back(std::clamp((c[vAxis] - lo) / span, 0.0f, 1.0f));
        }
    }
    void fan(std::initializer_list<Point> at, int uAxis, int vAxis, float lo, float span) {
        // A fan of n corners makes n - 2 triangles, so four corners give 2. The namespace is
        // spelled out because the member of the same name would hide the function.
        textured(model_steps::fan(static_cast<int>(at.size()) - 2), at, uAxis, vAxis, lo, span);
    }
    void flatFan(std::initializer_list<Point> at) {
        steps.push_back(step(ModelStepKind::kFlatFan, static_cast<int>(at.size()) - 2));
        for (const Point& p : at) {
            flat.insert(flat.end(), {p.x, p.y, p.z});
        }
    }
    // A wheel in the plane x: a polygon of triangles + 2 corners.
    void wheel(float x, float y, float z, float radius, int triangles) {
        steps.push_back(step(ModelStepKind::kFlatFan, triangles));
        for (int i = 0; i < triangles + 2; ++i) {
            // The corners are spread evenly over the full circle without repeating the first: 2
            // triangles give a square with corners 90 degrees apart, 4 give a hexagon.
            const double a = 2.0 * std::numbers::pi * i / (triangles + 2);
            flat.insert(flat.end(), {x, static_cast<float>(y + radius * std::cos(a)),
                                     static_cast<float>(z + radius * std::sin(a))});
        }
    }
};

// Dimensions of the turreted shape, model units before its type's scale.
constexpr float kHalfWidth = 0.05f, kTrackInner = 0.032f, kRear = -0.1f, kFront = 0.1f;
constexpr float kTrackTop = 0.03f, kDeck = 0.065f;
constexpr float kTurretHalf = 0.03f, kTurretRear = -0.03f, kTurretFront = 0.045f, kTurretTop = 0.1f;
constexpr Point kGunPivot = {-0.000540205f, 0.0452330f, 0.0835642f};
constexpr float kBarrelRadius = 0.006f;
constexpr size_t kBarrelFarFirst = 2;  // the barrel fan's third to fifth points lie at its far end

// Carries, beside the tables, the place of the barrel in them, so that the barrel can be
// lengthened afterwards without building the shape again.
struct TurretedSource {
    MeshSource source;
    size_t barrelPoint = 0;  // the barrel fan's first point
};

// Lays down the hull first, then the turret inside a pushed frame, and the barrel last. The steps
// reduce to the tokens GPZLGvEwFRGp, the sequence canonicalRig gives for the full rig, so moving a
// matrix step changes the rig.
TurretedSource turretedSource() {
    TurretedSource built;
    MeshSource& m = built.source;
    constexpr int X = 0, Y = 1, Z = 2;
    m.steps.push_back(step(ModelStepKind::kBeginModel));
    m.steps.push_back(bind(0));
    // Both sides come from the same numbers with the sign of x turned. A strip of 4 triangles
    // takes 6 points, the count that must be listed for it.
    for (const float side : {-1.0f, 1.0f}) {
        const float out = side * kHalfWidth, in = side * kTrackInner;
        m.textured(step(ModelStepKind::kStrip, 4),
                   {{out, kRear, 0}, {out, kRear, kTrackTop}, {out, 0, 0}, {out, 0, kTrackTop}, {out, kFront, 0},
                    {out, kFront, kTrackTop}},
                   Y, Z, -0.1f, 0.2f);
        m.textured(step(ModelStepKind::kStrip, 4),
                   {{in, kRear, kTrackTop}, {out, kRear, kTrackTop}, {in, 0, kTrackTop}, {out, 0, kTrackTop},
                    {in, kFront, kTrackTop}, {out, kFront, kTrackTop}},
                   Y, X, -0.1f, 0.2f);
    }
    m.steps.push_back(bind(1));
    for (const float side : {-1.0f, 1.0f}) {
        const float x = side * kTrackInner;
        // The fan opens from the middle of the lower edge. The first and last outer points lie on
        // that same edge at either end, so none of the four triangles is flat.
        m.fan({{x, 0, kTrackTop}, {x, kRear, kTrackTop}, {x, kRear + 0.01f, kDeck}, {x, 0.06f, kDeck},
               {x, kFront + 0.01f, 0.045f}, {x, kFront, kTrackTop}},
              Y, Z, -0.1f, 0.2f);
    }
    m.fan({{-kTrackInner, kRear + 0.01f, kDeck}, {kTrackInner, kRear + 0.01f, kDeck}, {kTrackInner, 0.06f, kDeck},
           {-kTrackInner, 0.06f, kDeck}},
          X, Y, -0.1f, 0.2f);
    m.fan({{-kTrackInner, 0.06f, kDeck}, {kTrackInner, 0.06f, kDeck}, {kTrackInner, kFront + 0.01f, 0.045f},
           {-kTrackInner, kFront + 0.01f, 0.045f}},
          X, Y, -0.1f, 0.2f);
    m.steps.push_back(bind(2));
    m.fan({{-kTrackInner, kRear, kTrackTop}, {kTrackInner, kRear, kTrackTop}, {kTrackInner, kRear + 0.01f, kDeck},
           {-kTrackInner, kRear + 0.01f, kDeck}},
          X, Z, -0.1f, 0.2f);
    m.fan({{0, kFront, kTrackTop}, {-kTrackInner, kFront, kTrackTop}, {-kTrackInner, kFront + 0.01f, 0.045f},
           {0, kFront + 0.012f, 0.047f}, {kTrackInner, kFront + 0.01f, 0.045f}, {kTrackInner, kFront, kTrackTop}},
          X, Z, -0.1f, 0.2f);

    // The turret's turn and lean stay inside this frame until the pop at the end, so the hull
    // drawn before it is not moved by them.
    m.steps.push_back(step(ModelStepKind::kPushMatrix));
    m.steps.push_back(step(ModelStepKind::kTraverse));
    m.steps.push_back(step(ModelStepKind::kLean));
    m.steps.push_back(bind(4));
    for (const float side : {-1.0f, 1.0f}) {
        const float x = side * kTurretHalf;
        m.fan({{x, kTurretRear, kDeck}, {x, kTurretFront, kDeck}, {x, kTurretFront - 0.01f, kTurretTop},
               {x, kTurretRear, kTurretTop}},
              Y, Z, -0.05f, 0.15f);
    }
    m.fan({{-kTurretHalf, kTurretRear, kTurretTop}, {kTurretHalf, kTurretRear, kTurretTop},
           {kTurretHalf, kTurretFront - 0.01f, kTurretTop}, {-kTurretHalf, kTurretFront - 0.01f, kTurretTop}},
          X, Y, -0.05f, 0.1f);
    m.steps.push_back(bind(3));
    m.fan({{-kTurretHalf, kTurretFront, kDeck}, {kTurretHalf, kTurretFront, kDeck},
           {kTurretHalf, kTurretFront - 0.01f, kTurretTop}, {-kTurretHalf, kTurretFront - 0.01f, kTurretTop}},
          X, Z, -0.05f, 0.15f);
    m.fan({{-kTurretHalf, kTurretRear, kDeck}, {kTurretHalf, kTurretRear, kDeck},
           {kTurretHalf, kTurretRear, kTurretTop}, {-kTurretHalf, kTurretRear, kTurretTop}},
          X, Z, -0.05f, 0.15f);
    // Going to the pivot, turning and coming back makes the gun turn about its pivot while the
    // barrel's points stay in model coordinates.
    m.steps.push_back(translate(ModelTranslation::kToGunPivot));
    m.steps.push_back(step(ModelStepKind::kElevate));
    m.steps.push_back(translate(ModelTranslation::kFromGunPivot));
    m.steps.push_back(step(ModelStepKind::kMuzzleFlash));
    m.steps.push_back(step(ModelStepKind::kRecoil));
    m.steps.push_back(bind(5));
    // Taken before the barrel's fan is added, in points rather than floats. The shape has 74
    // points by now, so the barrel's own are 74 to 79.
    built.barrelPoint = m.points.size() / 3;
    const float x = kGunPivot.x, y = kGunPivot.y, z = kGunPivot.z, r = kBarrelRadius;
    const float far = kGenericBarrelLength;  // moved per barrel class
    // The barrel is a ridge: one line of points at z + r between two at z, open below. The far
    // three points must stay together as third to fifth, because fillTurreted moves them by
    // position.
    m.fan({{x, y, z + r}, {x - r, y, z}, {x - r, far, z}, {x, far, z + r}, {x + r, far, z}, {x + r, y, z}}, Y, X,
          -0.05f, 0.3f);
    m.steps.push_back(step(ModelStepKind::kPopMatrix));
    m.steps.push_back(step(ModelStepKind::kEndModel));
    return built;
}

// The member order matters, as the base shape is built when the object is made and the per-class
// tables are copied from it afterwards. The object must stay where it is once its meshes are
// filled.
struct TurretedMeshes {
    TurretedSource built = turretedSource();
    std::array<std::vector<float>, 3> points;
    std::array<ModelMesh, 3> meshes;
};

// Built in place: the meshes' spans point into the tables beside them.
void fillTurreted(TurretedMeshes& t) {
    for (int32_t barrelClass = 0; barrelClass < 3; ++barrelClass) {
        std::vector<float>& points = t.points[static_cast<size_t>(barrelClass)];
        // Each class gets its own copy of the points, and the copy is complete before the mesh
        // takes its span, since a later change of size could move the storage.
        points = t.built.source.points;
        for (size_t i = 0; i < 3; ++i) {
            // Only the y of the three far points changes: points 76 to 78, floats 229, 232 and
            // 235. The factors 0.4, 0.9 and 1.5 put the end at about 0.059, 0.133 and 0.222.
            points[3 * (t.built.barrelPoint + kBarrelFarFirst + i) + 1] =
                kGenericBarrelLength * genericBarrelFactor(barrelClass);
        }
        ModelMesh& mesh = t.meshes[static_cast<size_t>(barrelClass)];
        mesh.name = "drawGenericTurretedModel";
        mesh.steps = t.built.source.steps;
        mesh.points = points;
        // The pairs are shared by the three classes and were worked out at the unscaled length, so
        // the picture stretches with the barrel.
        mesh.texCoords = t.built.source.pairs;
        mesh.reportsFootprint = false;
        mesh.gunPivot = {kGunPivot.x, kGunPivot.y, kGunPivot.z, PivotForm::kXYZ};
        // x and z are the pivot's own values, which is what checkMuzzle demands bit for bit of a
        // pivot given by three axes.
        mesh.muzzleX = kGunPivot.x;
        mesh.muzzleY = 0.147876f;
        mesh.muzzleZ = kGunPivot.z;
        mesh.muzzleScale = 1.0f;
        mesh.recoilLength = -0.012f;
    }
}

const TurretedMeshes& turretedMeshes() {
    static TurretedMeshes all;
    // The second static runs the filling once, on the object already in its final place. Returning
    // a filled object by value could leave the spans pointing at the old tables.
    static const bool filled = (fillTurreted(all), true);
    (void)filled;
    return all;
}

MeshSource hullSource() {
    MeshSource m;
    constexpr int X = 0, Y = 1, Z = 2;
    constexpr float w = 0.04f, rear = -0.11f, cab = 0.03f, nose = 0.11f, floor = 0.025f, bed = 0.06f;
    constexpr float roof = 0.075f, bonnet = 0.055f;
    m.steps.push_back(step(ModelStepKind::kBeginModel));
    m.steps.push_back(bind(2));
    // The cab: its windscreen, roof and the bonnet's side and grille.
    m.fan({{0, cab + 0.012f, roof}, {-w, cab + 0.01f, roof}, {-w, cab + 0.02f, bonnet}, {0, cab + 0.02f, bonnet},
           {w, cab + 0.02f, bonnet}, {w, cab + 0.01f, roof}},
          X, Z, -0.05f, 0.15f);
    m.fan({{-w, cab - 0.03f, roof}, {w, cab - 0.03f, roof}, {w, cab + 0.01f, roof}, {-w, cab + 0.01f, roof}}, X, Y,
          -0.05f, 0.15f);
    m.fan({{-w, cab + 0.02f, floor}, {-w, nose, floor}, {-w, nose, bonnet - 0.01f}, {-w, nose - 0.01f, bonnet},
           {-w, cab + 0.02f, bonnet}},
          Y, Z, -0.05f, 0.2f);
    m.fan({{-w, nose, floor}, {w, nose, floor}, {w, nose, bonnet - 0.01f}, {-w, nose, bonnet - 0.01f}}, X, Z, -0.05f,
          0.15f);
    m.steps.push_back(bind(1));
    // The rear plate, then the body's boxes.
    m.fan({{-w, rear, floor}, {w, rear, floor}, {w, rear, bed}, {0, rear, bed + 0.005f}, {-w, rear, bed}}, X, Z, -0.05f,
          0.15f);
    // Takes the corners in order around the outline and maps -0.12 to 0.12 onto the picture, so
    // the hull's ends at -0.11 and 0.11 fall just inside its borders.
    auto quad = [&](Point a, Point b, Point c, Point d, int u, int v) { m.fan({a, b, c, d}, u, v, -0.12f, 0.24f); };
    for (const float s : {-1.0f, 1.0f}) {
        const float x = s * w;
        quad({x, rear, floor}, {x, cab - 0.03f, floor}, {x, cab - 0.03f, bed}, {x, rear, bed}, Y, Z);
        quad({x, cab - 0.03f, floor}, {x, cab + 0.02f, floor}, {x, cab + 0.02f, bonnet}, {x, cab - 0.03f, bonnet}, Y, Z);
        quad({x, cab - 0.03f, bonnet}, {x, cab + 0.02f, bonnet}, {x, cab + 0.01f, roof}, {x, cab - 0.03f, roof}, Y, Z);
    }
    // Only the +w side is drawn here, because the -w side of the bonnet was drawn above with the
    // other texture slot.
    quad({w, cab + 0.02f, floor}, {w, nose, floor}, {w, nose, bonnet - 0.01f}, {w, cab + 0.02f, bonnet}, Y, Z);
    quad({-w, cab + 0.02f, bonnet}, {w, cab + 0.02f, bonnet}, {w, nose - 0.01f, bonnet}, {-w, nose - 0.01f, bonnet}, X, Y);
    quad({-w, rear, bed}, {w, rear, bed}, {w, cab - 0.03f, bed}, {-w, cab - 0.03f, bed}, X, Y);
    quad({-w, cab - 0.03f, bed}, {w, cab - 0.03f, bed}, {w, cab - 0.03f, roof}, {-w, cab - 0.03f, roof}, X, Z);
    quad({-w, rear, floor}, {w, rear, floor}, {w, nose, floor}, {-w, nose, floor}, X, Y);
    // The running gear in flat colour: a track run and wheels a side, a hitch at the rear.
    m.steps.push_back(step(ModelStepKind::kColour));
    // One colour step takes one entry of three floats, and the flat steps after it share that
    // colour.
    m.colours.insert(m.colours.end(), {0.15f, 0.1f, 0.1f});
    constexpr std::array<int, 16> kTriangles = {2, 2, 2, 4, 2, 4, 2, 2, 4, 3, 2, 2, 2, 2, 2, 2};
    for (size_t i = 0; i < kTriangles.size(); ++i) {
        // The first eight wheels stand on the -x side and the rest on the +x side, 0.002 outside
        // the body so that they do not lie in its plane.
        const float x = i < 8 ? -w - 0.002f : w + 0.002f;
        // The index within the side sets the place along the hull, from -0.09 for the first wheel
        // to 0.092 for the eighth.
        const float y = rear + 0.02f + 0.026f * static_cast<float>(i % 8);
        // The centre is as high as the radius, so a four-cornered wheel has its lowest corner on z
        // = 0.
        m.wheel(x, y, 0.014f, 0.014f, kTriangles[i]);
    }
    m.steps.push_back(step(ModelStepKind::kFlatTriangle));
    m.flat.insert(m.flat.end(), {-0.008f, rear, floor, 0.008f, rear, floor, 0.0f, rear - 0.015f, floor});
    m.steps.push_back(step(ModelStepKind::kEndModel));
    return m;
}

}  // namespace

float genericBarrelFactor(int32_t barrelClass) {
    constexpr std::array<float, 3> kFactors = {0.4f, 0.9f, 1.5f};
    // Any class outside 0 to 2, negative ones included, gets 0.9; genericTurretedMesh falls back
    // to the same class, so factor and mesh agree.
    return barrelClass >= 0 && barrelClass < 3 ? kFactors[static_cast<size_t>(barrelClass)] : kFactors[1];
}

const ModelMesh& genericTurretedMesh(int32_t barrelClass) {
    const size_t index = barrelClass >= 0 && barrelClass < 3 ? static_cast<size_t>(barrelClass) : 1;
    return turretedMeshes().meshes[index];
}

const ModelMesh& genericHullMesh() {
    // The source must be a static of its own, made before the mesh, because the mesh goes on
    // reading these tables for as long as the program uses it.
    static const MeshSource source = hullSource();
    static const ModelMesh mesh = [] {
        ModelMesh m;
        m.name = "drawGenericHullModel";
        m.steps = source.steps;
        m.points = source.points;
        m.texCoords = source.pairs;
        m.flatPoints = source.flat;
        m.colours = source.colours;
        m.reportsFootprint = false;
        return m;
    }();
    return mesh;
}
