/*
 * Draws infantry figures and the weapons they carry or serve, at seven levels of detail chosen by
 * apparent size. A unit's draw picks uniform, country and face into one shared state, places each
 * man, and builds him from torso, head, arms and legs turned by his pose values. Crew riding in
 * vehicles are drawn by posing a shared template unit and sending it through the same path, with
 * flags in that state hiding legs or arms for one draw. Matrices, winding and culling are passed
 * between the helpers by convention, so their order matters.
 */
#include "scene/InfantryFigures.h"

#include <algorithm>
#include <array>

#include "FigureTables.h"
#include "app/toolkit/BoundingBox.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "units/CrewTemplates.h"
#include "units/InfantryUnit.h"
#include "units/Nationality.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"

namespace {

using figures::PartId;

// The pose values of a man, in the order the key frames hold them.
enum Pose : int32_t {
    // The position in this list is the index that pose() multiplies by three, so moving or
    // inserting an entry shifts the slot of each entry after it.
    kLeftHipSpread,
    kRightHipSpread,
    kLeftHipSwing,
    kLeftKnee,
    kRightHipSwing,
    kRightKnee,
    kLeftShoulderRoll,
    kLeftShoulderPitch,
    kLeftShoulderYaw,
    kLeftElbow,
    kRightShoulderRoll,
    kRightShoulderPitch,
    kRightShoulderYaw,
    kRightElbow,
    kWeaponSpin,
    kWeaponPitch,
    kWeaponYaw,
    kHeadTurn,
    kBodyLift,
    kBodyPitch,
};

// Texture slots of a uniform set.
constexpr int32_t kHeadgearSlot = 1;
constexpr int32_t kTorsoSlot = 2;
constexpr int32_t kLeftArmSlot = 3;
constexpr int32_t kLegsSlot = 4;
constexpr int32_t kSidesSlot = 5;
constexpr int32_t kRightArmSlot = 6;

// Joint heights in the figure's own units, before any scaling. The knee and elbow offsets below
// are relative to the hip and the shoulder, not to the ground.
constexpr float kHipZ = 70.0f;
constexpr float kShoulderZ = 113.4f;
constexpr float kFarShoulderZ = 116.4f;
constexpr float kPitchPivotZ = 75.0f;
constexpr float kKneeDrop = -29.5f;
constexpr float kKneeOutward = -1.3f;
constexpr float kElbowX = 4.45f;
constexpr float kElbowZ = -20.0f;
// Kinds 7 and 8 stand on the ground: drawCarriedWeapon leaves them out and drawInfantryUnit draws
// them once for the whole unit.
constexpr int32_t kServedGunKind = 7;
constexpr int32_t kServedMortarKind = 8;
constexpr int32_t kCrewWeaponKind = 9;
// Below this knowledge level the unit shows a general uniform of its nationality, and its gun
// model is not looked up.
constexpr int32_t kFullyKnown = 4;
constexpr int32_t kChoosingTarget = 3;
constexpr int32_t kHeavyMachineGunRow = 24;
constexpr int32_t kSpecialFaceCountry = 10;
constexpr std::array<float, 3> kSkin{0.87f, 0.56f, 0.42f};

// Shared by the whole drawing path. Uniform and face are set for a unit before its men are drawn;
// the crew flags hold for one draw and are cleared at its end.
FigureDrawState state;
bool thirdMember = true;
// Counts what goes through drawPrimitive. Quads sent straight to the renderer, such as the
// flamethrower's shield or the mortar's plate, are not included.
FigureSubmissions submitted;

// Needs an existing renderer. drawInfantryUnit and drawCrewFigure test for one first; a direct
// caller of the other drawing functions must make sure of it.
Renderer3D& renderer() {
    return *Renderer3D::instance();
}

float pose(const InfantryUnit& unit, int32_t man, Pose value) {
    // Values are interleaved by man, three to a pose value: the left knee, value 3, of man 2 is at
    // 2 + 9 = 11.
    return unit.poseState[static_cast<size_t>(man + 3 * value)];
}

void colour(Renderer3D& r, float red, float green, float blue) {
    r.setColour(red, green, blue);
}

void drawPrimitive(Renderer3D& r, const figures::FigurePrimitive& p, bool clip) {
    // Counted before drawing, with triangles as the part table gives them, whatever the renderer
    // then clips away.
    submitted.triangles += p.triangles;
    submitted.fans += p.kind == figures::Primitive::fan ? 1 : 0;
    submitted.strips += p.kind == figures::Primitive::strip ? 1 : 0;
    submitted.singles += p.kind == figures::Primitive::triangle || p.kind == figures::Primitive::quad ? 1 : 0;
    switch (p.kind) {
        case figures::Primitive::fan:
            // A primitive without texture coordinates is drawn in the current colour, so callers
            // set the colour before such parts. Fans and strips alone take the clip flag.
            p.uv != nullptr ? r.drawTexturedFan(clip, p.triangles, p.xyz, p.uv) : r.drawFan(clip, p.triangles, p.xyz);
            break;
        case figures::Primitive::strip:
            p.uv != nullptr ? r.drawTexturedStrip(clip, p.triangles, p.xyz, p.uv)
                            : r.drawStrip(clip, p.triangles, p.xyz);
            break;
        case figures::Primitive::triangle:
            p.uv != nullptr ? r.drawTexturedTriangleFromArrays(p.xyz, p.uv) : r.drawTriangleFromArray(p.xyz);
            break;
        case figures::Primitive::quad:
            if (p.uv != nullptr) {
                r.drawTexturedQuadFromArrays(p.xyz, p.uv);
            } else {
                const float* v = p.xyz;
                r.drawQuad(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
            }
            break;
    }
}

/// Primitives [first, first + count) of a part; count -1 for all from first.
void drawPart(Renderer3D& r, PartId id, bool clip, int32_t first = 0, int32_t count = -1) {
    const figures::FigurePart& part = figures::part(id);
    // The end is held to the part's size: with 6 primitives, first 4 and count 5 draw numbers 4
    // and 5. A first beyond the end draws nothing.
    const int32_t end = count < 0 ? part.count : std::min(part.count, first + count);
    for (int32_t i = first; i < end; ++i) {
        drawPrimitive(r, part.primitives[i], clip);
    }
}

void bindSlot(Renderer3D& r, const InfantryUnit& unit, int32_t slot) {
    // Set 0 is the unit's own uniform and set 1 the general one; a value outside that range is
    // pulled to the nearer set.
    const auto set = static_cast<size_t>(std::clamp(state.uniformSet, 0, 1));
    r.setTextureHandle(unit.cachedPictures[set][static_cast<size_t>(slot)]);
}

/// The face of the man being drawn (picture 5100 + index), once the battle's textures hold the faces;
/// until then the face keeps the texture bound before it.
void bindFace(Renderer3D& r) {
    (void)r;
}

bool riding(const InfantryUnit& unit) {
    return unit.transport != nullptr;
}

// Pushes the man's matrix and leaves it open; drawNearFigure and drawFarFigure must pop it on each
// way out. A man drawn alone stays at the unit's origin.
void startFigure(Renderer3D& r, InfantryUnit& unit, int32_t man) {
    r.pushMatrix();
    if (unit.figuresShown() > 1) {
        placeSquadFigure(r, man, riding(unit), thirdMember);
    }
    r.translateZ(pose(unit, man, kBodyLift));
    if (const float pitch = pose(unit, man, kBodyPitch); pitch != 0.0f) {
        // The pitch turns the body about a point near the hips: up by 75, turn, then down again.
        // Without the two shifts it would swing about the feet.
        r.translateZ(kPitchPivotZ);
        r.rotateX(pitch);
        r.translateZ(-kPitchPivotZ);
    }
}

bool inAnyOf(int32_t country, std::initializer_list<int32_t> countries) {
    return std::find(countries.begin(), countries.end(), country) != countries.end();
}

// The three shades go to the first primitive, the second, and all the rest. They are plain
// colours, so no texture is bound.
void drawBeret(Renderer3D& r, const std::array<std::array<float, 3>, 3>& shades, bool clip) {
    colour(r, shades[0][0], shades[0][1], shades[0][2]);
    drawPart(r, PartId::beret0, clip, 0, 1);
    colour(r, shades[1][0], shades[1][1], shades[1][2]);
    // The second primitive is wound the opposite way to the others, so the winding is switched for
    // it alone.
    r.standardWinding = false;
    drawPart(r, PartId::beret0, clip, 1, 1);
    r.standardWinding = true;
    colour(r, shades[2][0], shades[2][1], shades[2][2]);
    drawPart(r, PartId::beret0, clip, 2);
}

/// Levels 0 and 1: berets and caps alike, helmets by level; culling is off while it draws.
void drawNearHeadgear(Renderer3D& r, const InfantryUnit& unit, int32_t level, bool clip) {
    // Read from the shared state and not from the unit, so a unit that is not fully known wears
    // the headgear of the country standing for its nationality.
    const int32_t country = state.uniformCountry;
    if (country == 4) {
        drawBeret(r, {{{0.3f, 0.0f, 0.08f}, {0.33f, 0.0f, 0.11f}, {0.36f, 0.0f, 0.11f}}}, clip);
        return;
    }
    if (inAnyOf(country, {5, 13, 16})) {
        drawBeret(r, {{{0.08f, 0.04f, 0.08f}, {0.1f, 0.05f, 0.1f}, {0.12f, 0.06f, 0.12f}}}, clip);
        return;
    }
    // Comes after the berets, which use colours only; the cap and the helmets below take this
    // texture.
    bindSlot(r, unit, kHeadgearSlot);
    if (inAnyOf(country, {9, 10, 11})) {
        r.pushMatrix();
        // The cap's shape is modelled about its own origin, so it is lifted to head height here.
        r.translateYZ(-1.0f, 129.0f);
        drawPart(r, PartId::softCap0, clip);
        r.popMatrix();
        return;
    }
    if (level == 1) {
        const PartId helmet = inAnyOf(country, {6, 8})    ? PartId::helmetFlared1
                              : inAnyOf(country, {7, 15}) ? PartId::helmetShort1
                              : inAnyOf(country, {3, 12}) ? PartId::helmetWide1
                                                          : PartId::helmetNarrow1;
        // The helmet's first fan is drawn with culling still on.
        r.setBackFaceCulling(true);
        drawPart(r, helmet, clip, 0, 1);
        r.setBackFaceCulling(false);
        drawPart(r, helmet, clip, 1);
        return;
    }
    r.pushMatrix();
    if (inAnyOf(country, {6, 8})) {
        r.translateZ(-1.0f);
        drawPart(r, PartId::helmetFlared0, clip);
    } else if (inAnyOf(country, {7, 15})) {
        drawPart(r, PartId::helmetShort0, clip);
    } else if (inAnyOf(country, {3, 12})) {
        // The round helmet serves two looks. Here it is flattened, and the lift makes up for it: a
        // point at 135 goes to 0.88 x 135 + 16.2 = 135, so the change is centred on that height.
        r.translateZ(16.2f);
        r.scale(1.04f, 1.04f, 0.88f);
        drawPart(r, PartId::helmetRound0, clip);
    } else {
        r.scaleX(0.92f);
        drawPart(r, PartId::helmetRound0, clip);
    }
    r.popMatrix();
}

// The country groups differ from those of the nearer levels: country 9 has the soft cap there and
// the beret shape here. A new country has to be placed in the near, middle and far lists
// separately.
void drawLevel2Headgear(Renderer3D& r, const InfantryUnit& unit, bool clip) {
    const int32_t country = state.uniformCountry;
    if (country == 4) {
        colour(r, 0.39f, 0.0f, 0.08f);
        drawPart(r, PartId::beret2, clip);
    } else if (inAnyOf(country, {5, 9, 13, 16})) {
        colour(r, 0.1f, 0.05f, 0.1f);
        drawPart(r, PartId::beret2, clip);
    } else if (inAnyOf(country, {6, 8, 11})) {
        colour(r, 0.16f, 0.19f, 0.19f);
        drawPart(r, PartId::helmetFlat2, clip);
    } else if (country == 7) {
        colour(r, 0.16f, 0.19f, 0.19f);
        drawPart(r, PartId::helmetFlatTris2, clip);
    } else if (inAnyOf(country, {3, 12, 15})) {
        bindSlot(r, unit, kHeadgearSlot);
        drawPart(r, PartId::helmetTextured2, clip);
    } else {
        bindSlot(r, unit, kHeadgearSlot);
        drawPart(r, PartId::helmetTexturedTris2, clip);
    }
}

/// Levels 3 to 6: the head as two flat pyramids, the headgear in its country's colour.
void drawFarHead(Renderer3D& r, bool clip, bool headgear) {
    if (headgear) {
        const int32_t country = state.uniformCountry;
        if (country == 4) {
            colour(r, 0.44f, 0.0f, 0.08f);
        } else if (inAnyOf(country, {5, 9, 10, 13, 16})) {
            colour(r, 0.1f, 0.05f, 0.1f);
        } else if (inAnyOf(country, {6, 7, 8, 11})) {
            colour(r, 0.16f, 0.19f, 0.19f);
        } else {
            colour(r, 0.2f, 0.17f, 0.12f);
        }
        drawPart(r, PartId::headgear3, clip);
    }
    // Set after the headgear because the face has no texture of its own here and takes the current
    // colour.
    colour(r, kSkin[0], kSkin[1], kSkin[2]);
    if (!headgear) {
        // With no headgear to cover the back of the head, the face is drawn from both sides.
        r.setBackFaceCulling(false);
    }
    drawPart(r, PartId::face3, clip);
    r.setBackFaceCulling(true);
}

struct ArmParts {
    PartId upper;
    PartId forearm;
    PartId rightForearmFirst;  ///< the right forearm's own first strip; the same part when it has none
};

/// Both arms and the weapon in the right hand, as levels 0 to 3 draw them.
void drawArms(Renderer3D& r, InfantryUnit& unit, int32_t man, bool clip, const ArmParts& parts, bool far) {
    // A man who has surrendered has his shoulders drawn in, from 18.5 to 13.5 on the left, at the
    // near levels only.
    const bool surrendered = !far && unit.hasSurrendered();
    const float shoulderZ = far ? kFarShoulderZ : kShoulderZ;
    r.pushMatrix();
    r.translateXZ(surrendered ? -13.5f : -18.5f, shoulderZ);
    r.rotateZ(pose(unit, man, kLeftShoulderYaw));
    r.rotateX(pose(unit, man, kLeftShoulderPitch));
    r.rotateY(pose(unit, man, kLeftShoulderRoll));
    drawPart(r, parts.upper, clip);
    r.pushMatrix();
    r.translateXZ(kElbowX, kElbowZ);
    r.rotateX(pose(unit, man, kLeftElbow));
    drawPart(r, parts.forearm, clip);
    r.popMatrix();
    r.popMatrix();

    const auto set = static_cast<size_t>(std::clamp(state.uniformSet, 0, 1));
    // The texture is changed only when the right arm has a picture of its own; otherwise the left
    // arm's is still bound.
    if (unit.cachedPictures[set][kRightArmSlot] != unit.cachedPictures[set][kLeftArmSlot]) {
        bindSlot(r, unit, kRightArmSlot);
    }
    r.pushMatrix();
    // The right arm reuses the left arm's shape, mirrored across x. Mirroring reverses the order
    // of the corners, so the winding is switched too, or culling would remove the wrong faces.
    r.mirror(true, false, false);
    r.standardWinding = false;
    r.translateXZ(surrendered ? -13.5f : -15.5f, shoulderZ);
    r.rotateZ(pose(unit, man, kRightShoulderYaw));
    r.rotateX(pose(unit, man, kRightShoulderPitch));
    r.rotateY(pose(unit, man, kRightShoulderRoll));
    drawPart(r, parts.upper, clip);
    r.standardWinding = true;
    r.pushMatrix();
    r.translateXZ(kElbowX, kElbowZ);
    r.rotateX(pose(unit, man, kRightElbow));
    // A second mirror cancels the first, so the forearm and the weapon in the hand come out the
    // right way round. That is why standard winding is already back in force.
    r.mirror(true, false, false);
    if (parts.rightForearmFirst != parts.forearm) {
        // The part's own first strip replaces strip 0 of the shared forearm, which then goes on
        // from strip 1.
        drawPart(r, parts.rightForearmFirst, clip);
        drawPart(r, parts.forearm, clip, 1);
    } else {
        drawPart(r, parts.forearm, clip);
    }
    drawCarriedWeapon(unit, man, clip);
}

PartId shinOf(int32_t country) {
    if (country == 1) {
        return PartId::shinBloused0;
    }
    // Country 1 is handled above, 7 to 10 wear jackboots, and the rest fall to leggings.
    return country >= 7 && country <= 10 ? PartId::shinJackboots0 : PartId::shinLeggings0;
}

struct LegParts {
    PartId thigh;
    float hipY;
    int32_t level;
};

/// One leg below its hip frame, for levels 0 and 1.
void drawNearLowerLeg(Renderer3D& r, InfantryUnit& unit, int32_t man, Pose knee, bool clip, const LegParts& parts,
                      bool right) {
    r.pushMatrix();
    r.translateXZ(right ? -kKneeOutward : kKneeOutward, kKneeDrop);
    r.rotateX(pose(unit, man, knee));
    if (right) {
        // The hip frame of the right leg is already mirrored; this undoes it for the shin and
        // foot.
        r.mirror(true, false, false);
    }
    if (parts.level == 0) {
        // At level 0 the knee cap is drawn from both sides. Culling goes back on before the shin.
        r.setBackFaceCulling(false);
    }
    drawPart(r, PartId::kneeCap0, clip);
    r.setBackFaceCulling(true);
    drawPart(r, shinOf(state.uniformCountry), clip);
    drawPart(r, PartId::foot0, clip);
    // The laces need both the nearest level and country 1, whose shin shape is the bloused one.
    if (parts.level == 0 && state.uniformCountry == 1) {
        drawPart(r, PartId::jumpBootLaces0, clip);
    }
    r.popMatrix();
}

void drawNearLegs(Renderer3D& r, InfantryUnit& unit, int32_t man, bool clip, const LegParts& parts) {
    bindSlot(r, unit, kLegsSlot);
    r.pushMatrix();
    r.translate(-7.5f, parts.hipY, kHipZ);
    r.rotateX(pose(unit, man, kLeftHipSwing));
    r.rotateY(pose(unit, man, kLeftHipSpread));
    drawPart(r, parts.thigh, clip);
    drawNearLowerLeg(r, unit, man, kLeftKnee, clip, parts, false);
    r.popMatrix();

    r.pushMatrix();
    r.mirror(true, false, false);
    // The thigh is a mirrored copy of the left one and needs the opposite winding. It is set back
    // before the lower leg, which mirrors itself once more.
    r.standardWinding = false;
    r.translate(-7.5f, parts.hipY, kHipZ);
    r.rotateX(pose(unit, man, kRightHipSwing));
    r.rotateY(pose(unit, man, kRightHipSpread));
    drawPart(r, parts.thigh, clip);
    r.standardWinding = true;
    drawNearLowerLeg(r, unit, man, kRightKnee, clip, parts, true);
    r.popMatrix();
}

/// Levels 2 to 5: the hips at (-7.5, 70), the knee straight below.
void drawFarLegs(Renderer3D& r, InfantryUnit& unit, int32_t man, bool clip, int32_t level) {
    bindSlot(r, unit, kLegsSlot);
    // Unlike the near legs, the right leg stays mirrored down to the foot, so the switched winding
    // holds until the whole leg is done.
    for (int32_t side = 0; side < 2; ++side) {
        const bool right = side == 1;
        r.pushMatrix();
        if (right) {
            r.mirror(true, false, false);
            r.standardWinding = false;
        }
        r.translateXZ(-7.5f, kHipZ);
        r.rotateX(pose(unit, man, right ? kRightHipSwing : kLeftHipSwing));
        r.rotateY(pose(unit, man, right ? kRightHipSpread : kLeftHipSpread));
        if (level == 5) {
            // One piece from hip to foot, so the knee's pose value has no effect at this level.
            drawPart(r, PartId::leg5, clip);
        } else {
            drawPart(r, level == 2 ? PartId::thigh2 : PartId::thigh3, clip);
            r.pushMatrix();
            r.translateZ(kKneeDrop);
            r.rotateX(pose(unit, man, right ? kRightKnee : kLeftKnee));
            if (level == 2) {
                drawPart(r, PartId::shin2, clip);
                drawPart(r, PartId::foot2, clip);
                if (clip) {
                    drawPart(r, PartId::toe2, clip);
                }
            } else {
                drawPart(r, PartId::shin3, clip);
            }
            r.popMatrix();
        }
        r.standardWinding = true;
        r.popMatrix();
    }
}

/// What levels 0 and 1 draw a man with.
struct NearLevel {
    int32_t level;
    PartId torso, sides, face;
    float headDrop;  ///< level 0 lowers the head 1.5
    ArmParts arms;
    LegParts legs;
};

// Indexed by level, so the order of the rows matters. Only level 0 has a separate first strip for
// the right forearm; level 1 names the same part twice, which makes drawArms draw it whole.
constexpr NearLevel kNearLevels[2] = {
    {0, PartId::torso0, PartId::torsoSides0, PartId::face0, -1.5f,
     {PartId::upperArm0, PartId::forearm0, PartId::forearmRight0}, {PartId::thigh0, -1.5f, 0}},
    {1, PartId::torso1, PartId::torsoSides1, PartId::face1, 0.0f,
     {PartId::upperArm1, PartId::forearm1, PartId::forearm1}, {PartId::thigh1, -0.75f, 1}},
};

void drawNearFigure(InfantryUnit& unit, const NearLevel& near, int32_t man, bool clip) {
    Renderer3D& r = renderer();
    startFigure(r, unit, man);
    bindSlot(r, unit, kTorsoSlot);
    drawPart(r, near.torso, clip);
    bindSlot(r, unit, kSidesSlot);
    drawPart(r, near.sides, clip);
    // Drawn in the torso's frame, before the head's matrix is pushed, so the tanks follow the
    // body's pitch but not the turn of the head.
    drawFlamethrowerTanks(unit, clip);
    r.pushMatrix();
    r.translateZ(near.headDrop);
    r.rotateZ(pose(unit, man, kHeadTurn));
    // Culling is off for the headgear only; the face is drawn with it on again.
    r.setBackFaceCulling(false);
    drawNearHeadgear(r, unit, near.level, clip);
    r.setBackFaceCulling(true);
    bindFace(r);
    drawPart(r, near.face, clip);
    r.popMatrix();
    // drawArms relies on this texture being bound.
    bindSlot(r, unit, kLeftArmSlot);
    // Ends the figure before the arms, so the carried weapon, which hangs on the right arm, is
    // left out too.
    if (state.torsoOnly != 0) {
        r.popMatrix();
        return;
    }
    drawArms(r, unit, man, clip, near.arms, false);
    // Hiding the legs alone keeps the arms and the weapon, as for a man seen from the waist up.
    if (state.hideLegs == 0) {
        drawNearLegs(r, unit, man, clip, near.legs);
    }
    r.popMatrix();
}

/// Levels 2 to 6 share one torso; from level 4 on its sides take the torso's texture and no tanks show.
void drawFarFigure(InfantryUnit& unit, int32_t level, int32_t man, bool clip) {
    Renderer3D& r = renderer();
    startFigure(r, unit, man);
    bindSlot(r, unit, kTorsoSlot);
    drawPart(r, PartId::torso2, clip);
    // From level 4 on this binding is skipped, and the torso's picture simply stays in use for the
    // sides.
    if (level <= 3) {
        bindSlot(r, unit, kSidesSlot);
    }
    drawPart(r, PartId::torsoSides2, clip);
    if (level <= 3) {
        drawFlamethrowerTanks(unit, clip);
    }
    if (level == 2) {
        r.pushMatrix();
        r.rotateZ(pose(unit, man, kHeadTurn));
        r.setBackFaceCulling(false);
        drawLevel2Headgear(r, unit, clip);
        r.setBackFaceCulling(true);
        bindFace(r);
        drawPart(r, PartId::face2, clip);
        r.popMatrix();
    } else {
        // Level 6 has no headgear, which also makes drawFarHead show the face from both sides.
        drawFarHead(r, clip, level <= 5);
    }
    // Level 6 is torso and head only. At levels 4 and 5 there are no arms, so either flag leaves
    // nothing more to draw.
    if (level == 6 || (level >= 4 && (state.torsoOnly != 0 || state.hideLegs != 0))) {
        r.popMatrix();
        return;
    }
    if (level <= 3) {
        bindSlot(r, unit, kLeftArmSlot);
        if (state.torsoOnly != 0) {
            r.popMatrix();
            return;
        }
        const ArmParts arms = level == 2 ? ArmParts{PartId::upperArm2, PartId::forearm2, PartId::forearm2}
                                         : ArmParts{PartId::upperArm3, PartId::forearm3, PartId::forearm3};
        // The far setting raises the shoulders from 113.4 to 116.4 and ignores surrender in
        // placing them.
        drawArms(r, unit, man, clip, arms, true);
        if (state.hideLegs != 0) {
            r.popMatrix();
            return;
        }
    }
    // Levels 4 and 5 come here straight from the head and get legs without arms.
    drawFarLegs(r, unit, man, clip, level);
    r.popMatrix();
}

// --- Carried weapons -----------------------------------------------------------------------------------

struct SideView {
    int32_t picture;
    float w, yLow, yHigh, zTop, zBottom;
};

/// The picture on both sides of the weapon's middle plane, u along z from the top, v along y.
void drawSides(Renderer3D& r, const Battlefield* map, const SideView& s) {
    // Without a battlefield there are no weapon pictures and the sides are left out; drawEdge
    // still draws, with the texture already bound.
    if (map == nullptr) {
        return;
    }
    r.setTextureHandle(map->scene.pictures.weapons[static_cast<size_t>(s.picture)]);
    constexpr float kBottomU = 0.998f;
    r.drawTexturedQuad(s.w, s.yLow, s.zTop, 0.0f, 0.0f, s.w, s.yHigh, s.zTop, 0.0f, 1.0f, s.w, s.yHigh, s.zBottom,
                       kBottomU, 1.0f, s.w, s.yLow, s.zBottom, kBottomU, 0.0f);
    // The corners run from the bottom up, opposite to the first side, so this side faces the other
    // way while culling is on. The texture coordinates still follow z, so both sides show the same
    // picture.
    r.drawTexturedQuad(-s.w, s.yLow, s.zBottom, kBottomU, 0.0f, -s.w, s.yHigh, s.zBottom, kBottomU, 1.0f, -s.w,
                       s.yHigh, s.zTop, 0.0f, 1.0f, -s.w, s.yLow, s.zTop, 0.0f, 0.0f);
}

/// An edge strip across x from -w to w, from (y0, z0) to (y1, z1), v along it from v0 to v1.
void drawEdge(Renderer3D& r, const Battlefield* map, int32_t picture, float w, float y0, float z0, float y1, float z1,
              float v0, float v1) {
    if (map != nullptr) {
        r.setTextureHandle(map->scene.pictures.weapons[static_cast<size_t>(picture)]);
    }
    r.drawTexturedQuad(-w, y0, z0, 0.0f, v0, w, y0, z0, 1.0f, v0, w, y1, z1, 1.0f, v1, -w, y1, z1, 0.0f, v1);
}

/// 0 the Axis, 1 nationalities 1 and 5, 2 nationalities 2-4.
int32_t lookOf(int32_t nationality) {
    if (nationality == 0) {
        return 0;
    }
    return nationality == 1 || nationality == 5 ? 1 : 2;
}

// Draws in the hand's frame, which the caller has pushed. Cases move and scale that matrix freely
// without undoing it, as the caller's pop removes the changes. Weapons lie along z with the muzzle
// end towards negative values.
void drawKind(Renderer3D& r, InfantryUnit& unit, int32_t kind, bool clip) {
    const Battlefield* map = unitServices().battlefield();
    const int32_t look = lookOf(unit.nationality());
    switch (kind) {
        case 0: {
            // The sides are drawn with culling on because each faces outward; the edges that
            // follow are single strips and need it off to show from both sides.
            drawSides(r, map, {look == 0 ? 8 : look == 1 ? 5 : 7, 1.0f, -8.2f, 6.0f, 27.9f, -56.4f});
            r.setBackFaceCulling(false);
            // The edge bends at z = -1.605. The long part takes v from 0.3 to 1 and the short one
            // from 0 to 0.3, so the picture runs on across the bend.
            drawEdge(r, map, 6, 1.0f, 3.16f, -1.605f, 3.16f, -56.4f, 0.3f, 1.0f);
            drawEdge(r, map, 6, 1.0f, -4.65f, 26.9f, 3.16f, -1.605f, 0.0f, 0.3f);
            if (unit.hasWeapon92() && map != nullptr) {
                r.setTextureHandle(map->scene.pictures.weapons[10]);
                // A single flat picture on the weapon's middle plane, seen from both sides because
                // culling is still off.
                r.drawTexturedQuad(0.0f, 5.006f, 5.139f, 0.0f, 0.0f, 0.0f, 8.13f, 5.139f, 0.0f, 1.0f, 0.0f, 8.13f,
                                   -12.564f, 1.0f, 1.0f, 0.0f, 5.006f, -12.564f, 1.0f, 0.0f);
            }
            break;
        }
        case 1:
            drawSides(r, map, {3, 1.0f, -15.3f, 5.1f, 18.8f, -39.3f});
            r.setBackFaceCulling(false);
            drawEdge(r, map, 1, 1.0f, 1.02f, 7.18f, 1.02f, -39.3f, 0.3f, 1.0f);
            drawEdge(r, map, 1, 1.0f, 0.0f, 18.8f, 1.02f, 7.18f, 0.0f, 0.3f);
            break;
        case 2:
            if (look == 0) {
                drawSides(r, map, {4, 1.0f, -15.75f, 3.0f, 9.0f, -35.0f});
                r.setBackFaceCulling(false);
                // This look has one straight edge, so a single strip takes the whole range of v.
                drawEdge(r, map, 1, 1.0f, 1.125f, 4.6f, 1.125f, -35.0f, 0.0f, 1.0f);
                break;
            }
            drawSides(r, map, {look == 2 ? 11 : 9, 1.0f, -14.0f, 3.0f, 26.2f, -28.2f});
            r.setBackFaceCulling(false);
            if (look == 2 && map != nullptr) {
                // The side magazine standing out to the left.
                r.setTextureHandle(map->scene.pictures.weapons[11]);
                r.drawTexturedQuad(0.0f, 0.0f, -9.0f, 0.375f, 0.8f, -12.0f, 0.0f, -9.0f, 0.57f, 0.8f, -12.0f, 0.0f,
                                   -12.5f, 0.57f, 0.87f, 0.0f, 0.0f, -12.5f, 0.375f, 0.87f);
            }
            drawEdge(r, map, 6, 1.0f, 0.45f, -1.0f, 0.45f, -28.2f, 0.3f, 1.0f);
            drawEdge(r, map, 6, 1.0f, -7.2f, 26.2f, 0.45f, -1.0f, 0.0f, 0.3f);
            break;
        case 3:
            if (look == 0) {
                colour(r, 0.17f, 0.18f, 0.2f);
                drawPart(r, PartId::machineGunAxis, clip);
                drawSides(r, map, {0, 1.8f, -10.5f, 9.5f, 15.0f, -72.0f});
                r.setBackFaceCulling(false);
                drawEdge(r, map, 1, 1.8f, -2.0f, 15.0f, -2.0f, -66.0f, 0.0f, 1.0f);
                break;
            } else {
                colour(r, 0.22f, 0.22f, 0.15f);
                const InfantryType* row = unit.type();
                float bottom = -59.0f;
                int32_t picture = 12;
                // A missing type row falls to the light gun, as does another weapon in the first
                // slot.
                if (row != nullptr && row->slotWeapons[0] == kHeavyMachineGunRow) {
                    r.translateZ(-10.0f);
                    drawPart(r, PartId::machineGunHeavy, clip);
                    r.translateZ(-10.0f);
                    // Applied after the solid part is drawn, so only the pictures are reshaped:
                    // sides from -30 to 8 in y shrink to -9.6 to 2.56, and a bottom of -72
                    // stretches to -100.8.
                    r.scale(1.4f, 0.32f, 1.4f);
                    picture = 13;
                    bottom = -72.0f;
                } else {
                    r.translateY(5.0f);
                    drawPart(r, PartId::machineGunLight, clip);
                    r.translateZ(-8.0f);
                }
                drawSides(r, map, {picture, 1.8f, -30.0f, 8.0f, 15.0f, bottom});
                r.setBackFaceCulling(false);
                drawEdge(r, map, 14, 1.8f, -2.0f, 15.0f, -2.0f, bottom, 0.0f, 1.0f);
            }
            break;
        case 4:
            colour(r, 0.22f, 0.22f, 0.15f);
            drawPart(r, PartId::rocketTube, clip);
            r.translateZ(-8.0f);
            drawSides(r, map, {2, 1.8f, -10.5f, 8.0f, 15.0f, -72.0f});
            r.setBackFaceCulling(false);
            // The top strip runs its texture the other way round.
            if (map != nullptr) {
                // Chosen by the unit's side byte here, not by the look as in the other kinds.
                r.setTextureHandle(map->scene.pictures.weapons[unit.sideByte == 1 ? 1 : 14]);
            }
            r.drawTexturedQuad(-1.8f, -2.0f, 15.0f, 0.0f, 0.0f, 1.8f, -2.0f, 15.0f, 0.0f, 1.0f, 1.8f, -2.0f, -66.0f, 1.0f,
                               1.0f, -1.8f, -2.0f, -66.0f, 1.0f, 0.0f);
            break;
        case 5:
            colour(r, 0.15f, 0.2f, 0.15f);
            if (look == 0) {
                colour(r, 0.64f, 0.58f, 0.33f);
                // Affects everything drawn after it in this case, the shield included, whose
                // coordinates are given before scaling.
                r.scale(1.467f, 1.467f, 1.19f);
                r.translateZ(15.0f);
                // The first primitive takes the body colour and the remaining ones black; the
                // other looks split the part in the same way.
                drawPart(r, PartId::flameGun, clip, 0, 1);
                colour(r, 0.0f, 0.0f, 0.0f);
                drawPart(r, PartId::flameGun, clip, 1);
                colour(r, 0.67f, 0.61f, 0.36f);
                r.rotateZ(-30.0f);
                r.setBackFaceCulling(false);
                // The shield with its window.
                const float z = -29.0f;
                // Four plates leave an opening from -4.9 to -2.1 in x and from 1 to 5.5 in y. The
                // two side plates reach 0.1 past it, above and below, so no gap shows at the
                // joints.
                r.drawQuad(-10, -9, z, 3, -9, z, 3, 1, z, -10, 1, z);
                r.drawQuad(-10, 5.5f, z, 3, 5.5f, z, 3, 9, z, -10, 9, z);
                r.drawQuad(-10, 0.9f, z, -4.9f, 0.9f, z, -4.9f, 5.6f, z, -10, 5.6f, z);
                r.drawQuad(-2.1f, 0.9f, z, 3, 0.9f, z, 3, 5.6f, z, -2.1f, 5.6f, z);
                break;
            }
            if (look == 2) {
                r.scale(1.1f, 1.1f, 0.72f);
                r.translateZ(15.0f);
                r.setBackFaceCulling(false);
                r.drawQuad(-3, -5, 43.02f, 3, -5, 43.02f, 3, 5, 43.02f, -3, 5, 43.02f);
                r.drawQuad(0, -9, -33, 0, 0, -33, 0, 0, -31, 0, -9, -31);
                r.drawQuad(-4, -9, -33, 4, -9, -33, 4, -9, -29, -4, -9, -29);
                // The flat plates above need both sides drawn; the gun's own body is drawn with
                // culling on.
                r.setBackFaceCulling(true);
            } else {
                r.translateZ(15.0f);
            }
            drawPart(r, PartId::flameGun, clip, 0, 1);
            colour(r, 0.0f, 0.0f, 0.0f);
            drawPart(r, PartId::flameGun, clip, 1);
            break;
        case 6:
            colour(r, 0.0f, 0.08f, 0.08f);
            drawPart(r, PartId::pistol, clip);
            break;
        case 9:
            colour(r, 0.0f, 0.05f, 0.05f);
            r.scale(1.4f, 1.2f, 1.6f);
            r.translateXY(-4.0f, -1.0f);
            drawPart(r, PartId::crewWeapon, clip);
            break;
        case 10:
        case 11:
            colour(r, 0.0f, 0.08f, 0.08f);
            drawPart(r, PartId::handItem, clip);
            break;
        default:
            break;
    }
    // Many cases leave culling off, so it is set here for whatever is drawn next.
    r.setBackFaceCulling(true);
}

/// The mortar's size by what the viewer knows: 0 small, 1 medium, 2 heavy.
int32_t mortarSize(InfantryUnit& unit, float shellWeight) {
    // A viewer who does not know the unit fully gets a size fixed by its side, so the picture does
    // not give the real weapon away.
    if (unit.knowledgeLevel(false) < kFullyKnown) {
        return unit.sideByte == 1 ? 1 : 0;
    }
    // The limits belong to the larger size: 3.9 is small, 4 is medium and 18 is heavy.
    return shellWeight < 4.0f ? 0 : shellWeight < 18.0f ? 1 : 2;
}

const WeaponType* mainWeaponOf(InfantryUnit& unit) {
    const InfantryType* row = unit.type();
    // Null both for a unit without a type row and for a type without a main weapon; callers test
    // for it before reading the weapon.
    return row != nullptr && row->mainWeapon != kNoWeapon ? weaponType(row->mainWeapon) : nullptr;
}

}  // namespace

FigureDrawState& figureDrawState() {
    return state;
}

FigureSubmissions& figureSubmissions() {
    return submitted;
}

void setThirdSquadMemberShown(bool shown) {
    thirdMember = shown;
}

bool thirdSquadMemberShown() {
    return thirdMember;
}

int32_t figureLevelFor(float size) {
    // Must fall from entry to entry, since the first limit exceeded decides. A size of 0.005
    // passes 0.0048 and gives level 2; one exactly on a limit takes the next, coarser level.
    constexpr std::array<float, 6> kAbove{0.01f, 0.007f, 0.0048f, 0.0034f, 0.0025f, 0.002f};
    for (size_t level = 0; level < kAbove.size(); ++level) {
        if (size > kAbove[level]) {
            return static_cast<int32_t>(level);
        }
    }
    return 6;
}

void placeSquadFigure(Renderer3D& r, int32_t man, bool riding, bool thirdMemberShown) {
    // With the third place in use the men form a triangle with man 0 in front or behind on the
    // middle line; without it two men stand either side of the centre. Riding men stand closer, 30
    // to the side instead of 57 or 42.
    if (thirdMemberShown) {
        if (man <= 0) {
            r.translateY(27.5f);
        } else if (man == 1) {
            r.translateXY(riding ? -30.0f : -57.0f, -27.5f);
        } else {
            r.translateXY(riding ? 30.0f : 57.0f, -8.5f);
        }
        return;
    }
    const float x = riding ? 30.0f : 42.0f;
    if (man <= 0) {
        r.translateXY(-x, -7.0f);
    } else {
        r.translateXY(x, 7.0f);
    }
}

void drawFigure(InfantryUnit& unit, int32_t level, int32_t man, bool clip) {
    if (level <= 1) {
        // A negative level is drawn as level 0, and one above 6 as level 6, so the table is never
        // read outside its two rows.
        drawNearFigure(unit, kNearLevels[std::max(level, 0)], man, clip);
    } else {
        drawFarFigure(unit, std::min(level, 6), man, clip);
    }
}

// The order is: find the gun model, shift to the crew's place, choose the uniform, draw the men,
// undo the shift, and draw the served weapon in the unit's own frame. The crew flags are cleared
// at the end.
void drawInfantryUnit(InfantryUnit& unit, bool clip, float size) {
    Renderer3D* r = Renderer3D::instance();
    if (r == nullptr) {
        return;
    }
    const bool riding = unit.transport != nullptr;
    // While a target is being chosen, riding men are left out of the picking pass, so a pick
    // cannot land on them.
    if (!(riding && unitServices().orderMode() == kChoosingTarget && r->picking())) {
        const int32_t kind = unit.weaponKindShown(0);
        // A crew riding with its gun in tow shows no men, but a served weapon is still drawn
        // below.
        if (!(riding && unit.hasTowedGun())) {
            const bool known = unit.knowledgeLevel(false) == kFullyKnown;
            float scale = 1.0f;
            // The scale is filled only along with a model. Without full knowledge it stays 1 and
            // no crew offset is applied.
            const int32_t model = known ? unit.gunModel(&scale) : kNoGunModel;
            const GunPictureSet* row = model != kNoGunModel ? gunPictureSet(model) : nullptr;
            if (row != nullptr) {
                const int32_t animation = unit.figureState[0].state;
                const bool raised = kind == kServedMortarKind && (animation == 2 || animation == 3);
                // Scales the height about -72 and not about 0. An offset of 8 at scale 0.5 gives
                // 80 x 0.5 - 72 = -32, while scale 1 gives back the offset itself.
                const float z = raised ? (row->crewOffset[2] + 72.0f) * scale - 72.0f : 0.0f;
                r->pushMatrix();
                r->translate(scale * row->crewOffset[0], scale * row->crewOffset[1], z);
            }
            // Vehicle crew count as known, since their template already stands for the right
            // country. Other units not fully known take the first country of their nationality,
            // which hides the actual one.
            if (known || state.drawingUnitMen == 0) {
                state.uniformSet = 0;
                state.uniformCountry = unit.country;
            } else {
                state.uniformSet = 1;
                state.uniformCountry = firstCountryOfNationality(unit.nationality());
            }
            int32_t men = std::clamp(unit.figuresShown(), 0, 3);
            // The count is cut to two when the third place is off, in step with the two-man places
            // of placeSquadFigure.
            if (men >= 3 && !thirdMember) {
                men = 2;
            }
            const int32_t level = figureLevelFor(size);
            for (int32_t man = men - 1; man >= 0; --man) {
                // For a vehicle's crew the face set by the caller is kept; for a unit's own men
                // each man has his own.
                if (state.drawingUnitMen == 1) {
                    state.faceIndex = unit.figureVariants[static_cast<size_t>(man)];
                }
                // Moves faces 0 and 1 to 2 and 3. The test on the index also stops a kept face
                // from being raised again by a later man.
                if (unit.country == kSpecialFaceCountry && state.faceIndex <= 1 && !known) {
                    state.faceIndex += 2;
                }
                drawFigure(unit, level, man, clip);
            }
            // Matches the push made only when a picture set was found.
            if (row != nullptr) {
                r->popMatrix();
            }
        }
        if (kind == kServedGunKind || kind == kServedMortarKind) {
            drawServedWeapon(unit);
        }
    }
    // Done even when no men were drawn, so a rider's flags cannot carry over to the next unit.
    state.hideLegs = 0;
    state.torsoOnly = 0;
    state.holdsCrewWeapon = 0;
}

// Called with the right shoulder's and forearm's matrices open, and closes both whether or not a
// weapon is drawn. A new early return here would leave the matrix stack unbalanced.
void drawCarriedWeapon(InfantryUnit& unit, int32_t man, bool clip) {
    Renderer3D& r = renderer();
    const bool crew = unit.typeIndex == kCrewTemplateType;
    // Crew templates are armed only when the pose asked for a weapon. Inactive, surrendered or
    // captured men have empty hands.
    const bool armed = unit.active != 0 && !(crew && state.holdsCrewWeapon == 0) && !unit.hasSurrendered() &&
                       !unit.isCaptured();
    // The crew weapon flag overrides what the unit itself would show.
    const int32_t kind = state.holdsCrewWeapon != 0 ? kCrewWeaponKind : unit.weaponKindShown(man);
    if (armed && kind >= 0 && kind <= 11 && kind != kServedGunKind && kind != kServedMortarKind) {
        r.pushMatrix();
        if (kind == kCrewWeaponKind) {
            r.translate(-4.2f, 4.5f, -24.0f);
        } else {
            r.translate(-0.5f, 4.9f, -24.0f);
        }
        // Kinds 10 and 11 are held as they are in the hand, without the weapon's own pose angles.
        if (kind != 10 && kind != 11) {
            r.rotateZ(pose(unit, man, kWeaponYaw));
            r.rotateX(pose(unit, man, kWeaponPitch));
            r.rotateZ(pose(unit, man, kWeaponSpin));
        }
        drawKind(r, unit, kind, clip);
        r.popMatrix();
    }
    r.popMatrix();
    r.popMatrix();
}

void drawFlamethrowerTanks(InfantryUnit& unit, bool clip) {
    const WeaponType* weapon = mainWeaponOf(unit);
    // The tanks would give the weapon away, so they need knowledge of at least 3, one step below
    // what the true uniform needs.
    if (weapon == nullptr || weapon->weaponClass != kWeaponFlamethrower || unit.knowledgeLevel(false) < 3) {
        return;
    }
    Renderer3D& r = renderer();
    colour(r, 0.1f, 0.21f, 0.16f);
    drawPart(r, PartId::flameTanks, clip, 0, 2);
    colour(r, 0.08f, 0.16f, 0.13f);
    // Plain quads that use the darker colour just set; the primitives after them take a lighter
    // one.
    r.drawQuad(-3, -12, 85, 3, -12, 85, 3, -12, 115, -3, -12, 115);
    r.drawQuad(-12, -20, 80, -2, -20, 80, -2, -10, 80, -12, -10, 80);
    r.drawQuad(2, -20, 80, 12, -20, 80, 12, -10, 80, 2, -10, 80);
    colour(r, 0.16f, 0.24f, 0.19f);
    drawPart(r, PartId::flameTanks, clip, 2);
}

void drawServedWeapon(InfantryUnit& unit) {
    Renderer3D& r = renderer();
    r.pushMatrix();
    const bool picking = r.picking();
    const bool clipping = r.clippingToView();
    // A served weapon is always clipped when drawn, whatever the setting for the men, and the
    // caller's setting returns afterwards. During picking the setting is left alone.
    if (!picking) {
        r.setClippingToView(true);
    }
    const WeaponType* weapon = mainWeaponOf(unit);
    if (weapon != nullptr && weapon->weaponClass == kWeaponMortar) {
        drawMortar(unit, weapon->shellWeight[0]);
    } else {
        drawGun(unit);
    }
    if (!picking) {
        r.setClippingToView(clipping);
    }
    r.popMatrix();
}

// Changes the current matrix without saving it, and may return early, so it relies on the push and
// pop in drawServedWeapon.
void drawMortar(InfantryUnit& unit, float shellWeight) {
    constexpr std::array<float, 3> kScales{0.564f, 0.9f, 1.1f};
    Renderer3D& r = renderer();
    const float s = kScales[static_cast<size_t>(mortarSize(unit, shellWeight))];
    // Everything after this, the visibility box and the muzzle flash included, is in the mortar's
    // own units and follows its size.
    r.scale(s, s, s);
    r.translateY(15.0f);
    BoundingBox box;
    box.set(0.0f, 0.0f, 0.0f, 50.0f, 90.0f, 100.0f);
    bool clip = true;
    // The test also receives the clip flag, which then tells drawPart whether the mortar needs
    // clipping.
    if (!box.isVisible(&clip)) {
        return;
    }
    unit.drawMuzzleFlash(340.0f, 0.0f, 40.0f, 112.0f);
    colour(r, 0.15f, 0.15f, 0.15f);
    r.drawQuad(-15.3f, -9.6f, 0.2f, -15.3f, 22.2f, 0.2f, 16.5f, 22.2f, 0.2f, 16.5f, -9.6f, 0.2f);
    // The first four primitives are dark grey and the remaining ones black.
    drawPart(r, PartId::mortar, clip, 0, 4);
    colour(r, 0.0f, 0.0f, 0.0f);
    drawPart(r, PartId::mortar, clip, 4);
}

void drawGun(InfantryUnit& unit) {
    (void)unit;
}

// Fills the pose of man 0 only, the one drawn for a template, and sets the crew flags that the
// following draw uses up. Hip spread and body pitch are not touched and keep their values.
void poseAsRider(InfantryUnit& crew, int32_t kind, float lookAngle) {
    struct Row {
        uint8_t hideLegs, torsoOnly, holdsWeapon;
        std::array<float, 4> hips, leftArm, rightArm;
        bool weapon;
    };
    // Also the fallback for a kind outside 0 to 9: legs hidden, both arms bent at the elbow,
    // weapon in hand.
    constexpr Row kArmed{1, 0, 1, {0, 0, 0, 0}, {15, 9, -35, 110}, {15, 9, -35, 110}, true};
    // The three flags come first, then hips as swing and knee for left and right, then each arm as
    // roll, pitch, yaw and elbow. Hips at 90 with knees at -60 give a sitting man.
    constexpr std::array<Row, 10> kRows{{
        kArmed,
        {0, 0, 0, {0, 0, 0, 0}, {20, 30, -30, 70}, {20, 30, -30, 70}, false},
        {0, 1, 0, {90, -60, 90, -60}, {20, 30, -30, 60}, {20, 30, -30, 60}, false},
        {0, 0, 0, {0, 0, 0, 0}, {10, 20, -20, 20}, {20, 20, -20, 10}, false},
        {0, 0, 1, {0, 0, 0, 0}, {15, 9, -35, 110}, {15, 9, -35, 110}, true},
        {0, 0, 0, {0, 0, 0, 0}, {20, 30, -30, 70}, {20, 30, -30, 70}, false},
        {0, 0, 0, {90, -60, 90, -60}, {20, 30, -30, 60}, {20, 30, -30, 60}, false},
        {0, 0, 0, {90, -90, 90, -90}, {20, 30, -30, 60}, {20, 30, -30, 60}, false},
        {0, 0, 0, {90, -60, 90, -60}, {20, 30, -30, 60}, {20, 30, -30, 60}, false},
        {0, 0, 0, {0, 0, 0, 0}, {10, 20, -20, 20}, {20, 20, -20, 10}, false},
    }};
    const Row& row = kind >= 0 && kind <= 9 ? kRows[static_cast<size_t>(kind)] : kArmed;
    // Man 0 has the first of each three slots, so the head turn, value 17, goes to slot 51.
    auto set = [&](Pose value, float v) { crew.poseState[static_cast<size_t>(3 * value)] = v; };
    set(kHeadTurn, lookAngle);
    state.hideLegs = row.hideLegs;
    state.torsoOnly = row.torsoOnly;
    state.holdsCrewWeapon = row.holdsWeapon;
    // The order here must match the order of the numbers in the table's rows.
    const std::array<Pose, 4> hips{kLeftHipSwing, kLeftKnee, kRightHipSwing, kRightKnee};
    const std::array<Pose, 4> left{kLeftShoulderRoll, kLeftShoulderPitch, kLeftShoulderYaw, kLeftElbow};
    const std::array<Pose, 4> right{kRightShoulderRoll, kRightShoulderPitch, kRightShoulderYaw, kRightElbow};
    for (size_t i = 0; i < 4; ++i) {
        set(hips[i], row.hips[i]);
        set(left[i], row.leftArm[i]);
        set(right[i], row.rightArm[i]);
    }
    // Rows without a weapon leave the old weapon angles in place; nothing shows them, because the
    // same rows also clear the weapon flag.
    if (row.weapon) {
        set(kWeaponSpin, 30.0f);
        set(kWeaponPitch, 90.0f);
        set(kWeaponYaw, 0.0f);
    }
    set(kBodyLift, 0.0f);
}

void drawCrewFigure(Battlefield& map, int32_t kind, int32_t country, float x, float y, float z, float heading,
                    float lookAngle, bool clip, float size) {
    Renderer3D* r = Renderer3D::instance();
    if (r == nullptr) {
        return;
    }
    constexpr float kPlaceScale = 0.04f;
    constexpr float kFigureScale = 0.00045f;
    r->pushMatrix();
    // The position is scaled on its own, before the much smaller figure scale: x = 50 moves 2
    // units, while a hip height of 70 comes to about 0.03.
    r->translate(kPlaceScale * x, kPlaceScale * y, kPlaceScale * z);
    r->scale(kFigureScale, kFigureScale, kFigureScale);
    r->rotateZ(heading);
    // A country out of range, an empty template or one that is not infantry gives null; nothing is
    // drawn then, but the matrix is still popped below.
    auto* crew = country >= 0 && country < kCrewTemplateCount
                     ? dynamic_cast<InfantryUnit*>(map.scene.crewTemplates[static_cast<size_t>(country)])
                     : nullptr;
    if (crew != nullptr) {
        poseAsRider(*crew, kind, lookAngle);
        // Tells drawInfantryUnit that this is a crew template: it keeps the face chosen by the
        // caller and uses the template's own uniform. It must return to 1 afterwards, or ordinary
        // units would lose their own faces.
        state.drawingUnitMen = 0;
        crew->draw(clip, size);
        state.drawingUnitMen = 1;
    }
    r->popMatrix();
}

// From here on this object is the program's figure drawing, so it has to outlive the drawing that
// goes through it.
SceneFigureDrawing::SceneFigureDrawing() {
    FigureDrawing::install(this);
}

SceneFigureDrawing::~SceneFigureDrawing() {
    // Withdraws only its own registration; if another object has been installed since, that one
    // stays.
    if (FigureDrawing::current() == this) {
        FigureDrawing::install(nullptr);
    }
}

void SceneFigureDrawing::drawInfantry(InfantryUnit& unit, bool clip, float size) {
    drawInfantryUnit(unit, clip, size);
}

void SceneFigureDrawing::drawCrewFigure(int32_t kind, int32_t country, int32_t face, float x, float y, float z,
                                        float heading, float lookAngle, bool clip, float size) {
    Battlefield* map = unitServices().battlefield();
    // The crew templates live in the battlefield's scene, so without one there is nobody to draw.
    if (map == nullptr) {
        return;
    }
    constexpr int32_t kLastFace = 11;
    // Stored before the draw because the crew path reads the face from the shared state; values
    // outside 0 to 11 take the nearer end.
    figureDrawState().faceIndex = std::clamp(face, 0, kLastFace);
    ::drawCrewFigure(*map, kind, country, x, y, z, heading, lookAngle, clip, size);
}
