// A vehicle's draw over a recording model drawing: the viewer's knowledge to type row and texture set, the
// generic or detailed choice, crew, wreck pose, the model ids' routines, the footprint and the flames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FakeUnitBattle.h"
#include "QuietDrawing.h"
#include "map/RecordingSceneDrawing.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"
#include "units/VehicleModelDrawing.h"

namespace {

using unittest::FakeUnitBattle;

// The rows get different model ids in Rows (26, 40, 50 and 12), so the routine number a draw
// records tells which row it was drawn from.
constexpr int32_t kRealRow = 10;
constexpr int32_t kPartlyRow = 30;
constexpr int32_t kGenericRow = 222;
constexpr int32_t kAlwaysDetailedRow = 46;

// A recorded call with what the draw state held while it ran. Fields that a kind of call does not
// carry keep their defaults, so a routine or barrel class of -1 means that none was passed.
struct ModelCall {
    char kind;  // 'r' routine, 't' turreted, 'h' hull
    int32_t routine = -1;
    bool optionalPart = false;
    float silhouette = 0.0f;
    int32_t barrelClass = -1;
    const PartTextureSet* textures = nullptr;
    float traverse = 0.0f, lean = 0.0f, elevation = 0.0f, left = 0.0f, right = 0.0f;
    bool culling = true;
    bool clip = false;
};

class RecordingModels : public VehicleModelDrawing {
public:
    // The recorder is the model drawing in force from here until its destructor installs null
    // again. Copying is barred because the end of a copy would uninstall the recorder still in
    // use.
    explicit RecordingModels(unittest::QuietDrawing& d) : drawing(d) { install(this); }
    ~RecordingModels() override { install(nullptr); }
    RecordingModels(const RecordingModels&) = delete;
    RecordingModels& operator=(const RecordingModels&) = delete;

    // The footprint goes into the caller's state after the call is noted. Least x and greatest y
    // are enough for the cases, which check entries 0 and 3 of the vehicle's modelFootprint.
    void drawModelRoutine(int32_t routine, ModelDrawState& state, bool clip, bool optionalPart) override {
        ModelCall c = note('r', state, clip);
        c.routine = routine;
        c.optionalPart = optionalPart;
        calls.push_back(c);
        if (reportFootprint) {
            state.footprintMinX = -0.05f;
            state.footprintMaxY = 0.1f;
        }
    }
    void drawGenericTurretedModel(ModelDrawState& state, bool clip, float silhouette, int32_t barrelClass,
                                  bool) override {
        ModelCall c = note('t', state, clip);
        c.silhouette = silhouette;
        c.barrelClass = barrelClass;
        calls.push_back(c);
    }
    void drawGenericHullModel(ModelDrawState& state, bool clip) override { calls.push_back(note('h', state, clip)); }

    ModelCall note(char kind, const ModelDrawState& s, bool clip) const {
        ModelCall c{kind};
        c.textures = s.partTextures;
        c.traverse = s.turretTraverse;
        c.lean = s.turretLean;
        c.elevation = s.gunElevation;
        c.left = s.leftTrackOffset;
        c.right = s.rightTrackOffset;
        // Culling has to be read during the call: the draw turns it back on before it returns, so
        // a later look at the drawing would show true whatever happened here.
        c.culling = drawing.cull;
        c.clip = clip;
        return c;
    }

    unittest::QuietDrawing& drawing;
    std::vector<ModelCall> calls;
    bool reportFootprint = false;
};

class PickingDrawing : public unittest::QuietDrawing {
public:
    bool picking() const override { return pick; }
    bool pick = false;
};

class CrewedVehicle : public Vehicle {
public:
    // The position 100, 200 is where the flame case expects its patch.
    CrewedVehicle() { init(kRealRow, 0, 2, 100.0f, 200.0f, 0.0f); }
    void drawCrewFigures(int32_t level, int32_t typeRow, bool, float scale) override {
        crews.push_back({level, typeRow, scale});
    }
    struct Crew {
        int32_t level, row;
        float scale;
    };
    std::vector<Crew> crews;
};

// The table is handed out const, and the cast lets a case edit a row in place. Later tests read
// the same rows, so only those that Rows keeps, and puts back, may be changed through it.
VehicleType& row(int32_t index) {
    return *const_cast<VehicleType*>(vehicleType(index));
}

// The fixture rows with the values the cases read, put back afterwards.
struct Rows {
    // Declared first so that the tables are there before the constructor body reads a row and are
    // still there when the destructor body writes the rows back.
    unittest::FixtureTables tables;
    std::vector<std::pair<int32_t, VehicleType>> kept;
    Rows() {
        for (const int32_t r : {kRealRow, kPartlyRow, kGenericRow, kAlwaysDetailedRow}) {
            // The copy must be taken before the two fields below are cleared, or the cleared
            // values would be what is put back.
            kept.push_back({r, row(r)});
            row(r).mobility = 0;
            row(r).optionalModelPart = 0;
        }
        row(kRealRow).modelId = 26;
        row(kRealRow).labelKind = 11;
        row(kRealRow).silhouette = 2.25f;
        row(kRealRow).barrelClass = 2;
        row(kPartlyRow).modelId = 40;
        row(kGenericRow).modelId = 50;
        row(kAlwaysDetailedRow).modelId = 12;
    }
    ~Rows() {
        for (auto& [r, values] : kept) {
            row(r) = values;
        }
    }
};

// Members are built in this order and destroyed in reverse: the rows are ready before the vehicle
// is initialised from one, and the drawing outlives the models that refer to it.
struct Scene {
    Rows rows;
    FakeUnitBattle battle;
    PickingDrawing drawing;
    RecordingModels models{drawing};
    maptest::RecordingSceneDrawing hook;
    CrewedVehicle vehicle;

    Scene() {
        battle.playerSide = 0;
        battle.viewer = 0;
        vehicle.sideByte = 0;  // the enemy of the side viewing
        vehicle.partlyIdentifiedType = kPartlyRow;
        vehicle.genericType = kGenericRow;
        vehicle.spottedLevel = 4;
        vehicle.active = 1;
    }
    // An EXPECT does not end the test, so with no call recorded a placeholder of kind '-' is
    // returned. The checks that follow then fail in the ordinary way instead of indexing an empty
    // vector.
    const ModelCall& only() {
        EXPECT_EQ(models.calls.size(), 1u);
        static const ModelCall none{'-'};
        return models.calls.empty() ? none : models.calls[0];
    }
};

// Level 4 shows the real row with texture set 2, level 3 the row it is taken for with set 1, and
// levels 2 and 1 the generic row with set 0. The crew still receives the vehicle's own level, so
// level 1 arrives as 1 although it draws like 2.
TEST(VehicleDraw, KnowledgePicksTypeRowAndTextureSet) {
    for (const auto& [level, routine, variant] :
         {std::tuple{2, 50, 0}, std::tuple{3, 40, 1}, std::tuple{4, 26, 2}, std::tuple{1, 50, 0}}) {
        SCOPED_TRACE(level);
        Scene s;
        s.vehicle.spottedLevel = static_cast<int8_t>(level);
        s.vehicle.draw(true, 10.0f);
        const ModelCall& c = s.only();
        EXPECT_EQ(c.kind, 'r');
        EXPECT_EQ(c.routine, routine);
        EXPECT_EQ(c.textures, &s.vehicle.cachedPictures[static_cast<size_t>(variant)]);
        EXPECT_FALSE(c.culling);
        EXPECT_TRUE(c.clip);
        EXPECT_TRUE(s.drawing.cull);
        ASSERT_EQ(s.vehicle.crews.size(), 1u);
        EXPECT_EQ(s.vehicle.crews[0].level, level);
        EXPECT_NEAR(s.vehicle.crews[0].scale, 10.0f * 0.00045f, 1e-9f);
    }
}

// Below a size of 2.5 label kind 11 becomes the generic turreted model and kind 6 the generic
// hull. At 2.5 exactly, and for pillboxes, row 46 and the other label kinds listed, the detailed
// routine stays even when small. The crew is drawn only along with a detailed routine.
TEST(VehicleDraw, SmallOnTheScreenDrawsGenericByLabelKind) {
    struct Case {
        float size;
        int32_t labelKind;
        bool pillbox;
        int32_t realRow;
        char kind;
    };
    const Case cases[] = {
        {2.49f, 11, false, kRealRow, 't'},
        {2.5f, 11, false, kRealRow, 'r'},
        {2.49f, 6, false, kRealRow, 'h'},
        {2.49f, 11, true, kRealRow, 'r'},
        {2.49f, 11, false, kAlwaysDetailedRow, 'r'},
        {1.0f, 10, false, kRealRow, 'r'},
        {1.0f, 21, false, kRealRow, 'r'},
        {1.0f, 22, false, kRealRow, 'r'},
        {1.0f, 35, false, kRealRow, 'r'},
        {1.0f, 37, false, kRealRow, 'r'},
        {1.0f, 38, false, kRealRow, 'r'},
        {1.0f, 39, false, kRealRow, 'r'},
        {1.0f, 40, false, kRealRow, 'r'},
        {1.0f, -1, false, kRealRow, 'r'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " kind " << c.labelKind << " row " << c.realRow);
        Scene s;
        // The values go into whichever row the case draws, since Rows gives a silhouette and
        // barrel class to the real row alone.
        row(c.realRow).labelKind = static_cast<uint8_t>(c.labelKind);
        row(c.realRow).mobility = c.pillbox ? kMobilityPillbox : 0;
        row(c.realRow).silhouette = 2.25f;
        row(c.realRow).barrelClass = 2;
        s.vehicle.typeIndex = c.realRow;
        s.vehicle.draw(false, c.size);
        const ModelCall& call = s.only();
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_FALSE(call.culling);
        EXPECT_TRUE(s.drawing.cull);
        EXPECT_EQ(s.vehicle.crews.size(), c.kind == 'r' ? 1u : 0u);
        if (c.kind == 't') {
            EXPECT_EQ(call.silhouette, 2.25f);
            EXPECT_EQ(call.barrelClass, 2);
        }
    }
}

// An inactive vehicle takes its gun elevation from the wreck pitch and has no crew; it leans by
// the wreck roll only if it was abandoned as well. Being abandoned changes nothing while the
// vehicle is still active.
TEST(VehicleDraw, PoseOfTheLivingAndTheWrecked) {
    struct Case {
        uint8_t active, abandoned;
        float elevation, lean;
        size_t crews;
    };
    for (const Case c : {Case{1, 0, 3.0f, 0.0f, 1}, Case{1, 1, 3.0f, 0.0f, 1}, Case{0, 0, -8.0f, 0.0f, 0},
                         Case{0, 1, -8.0f, 6.0f, 0}}) {
        SCOPED_TRACE(testing::Message() << int(c.active) << int(c.abandoned));
        Scene s;
        s.vehicle.active = c.active;
        s.vehicle.abandoned.restore(c.abandoned);
        s.vehicle.gunElevation = 3.0f;
        s.vehicle.wreckPitch = -8.0f;
        s.vehicle.wreckRoll = 6.0f;
        s.vehicle.turretAngle = 40.0f;
        s.vehicle.trackOffsets = {1.5f, -2.5f};
        s.vehicle.draw(false, 10.0f);
        const ModelCall& call = s.only();
        EXPECT_EQ(call.elevation, c.elevation);
        EXPECT_EQ(call.lean, c.lean);
        EXPECT_EQ(call.traverse, 40.0f);
        EXPECT_EQ(call.left, 1.5f);
        EXPECT_EQ(call.right, -2.5f);
        EXPECT_EQ(s.vehicle.crews.size(), c.crews);
    }
}

TEST(VehicleDraw, ModelIdsReachTheirRoutines) {
    struct Case {
        int32_t modelId, optional, routine;
        bool optionalPart;
    };
    // Which value of optionalModelPart shows the part depends on the model id: 63 needs 1 and
    // ignores 2, the ids 66, 68, 69 and 70 show it at 2, and 26 does not show it at 1. Id 69 shows
    // it through the routine it shares, 68.
    const Case cases[] = {{5, 0, 4, false},   {32, 0, 31, false}, {33, 0, 31, false}, {69, 2, 68, true},
                          {95, 0, 94, false}, {97, 0, 96, false}, {4, 0, 4, false},   {98, 0, 98, false},
                          {63, 2, 63, false}, {63, 1, 63, true},  {66, 2, 66, true},  {68, 2, 68, true},
                          {70, 2, 70, true},  {70, 0, 70, false}, {26, 1, 26, false}, {0, 0, 0, false},
                          {99, 0, -1, false}, {-1, 0, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelId);
        Scene s;
        row(kRealRow).modelId = c.modelId;
        row(kRealRow).optionalModelPart = c.optional;
        // Reporting is on for the ids without a routine too, so an entry still at kNoFootprint
        // proves that no routine ran.
        s.models.reportFootprint = true;
        s.vehicle.draw(false, 10.0f);
        if (c.routine < 0) {
            EXPECT_TRUE(s.models.calls.empty());
            EXPECT_EQ(s.vehicle.modelFootprint[0], kNoFootprint);
            EXPECT_TRUE(s.drawing.cull);
            continue;
        }
        const ModelCall& call = s.only();
        EXPECT_EQ(call.routine, c.routine);
        EXPECT_EQ(call.optionalPart, c.optionalPart);
        EXPECT_EQ(s.vehicle.modelFootprint[0], -0.05f);
        EXPECT_EQ(s.vehicle.modelFootprint[3], 0.1f);
    }
    int32_t routines = 0;
    for (int32_t id = 0; id < kVehicleModelIds; ++id) {
        // An id counts when it has a routine of its own. Of ids 0 to 98 the six in the cases that
        // borrow a lower one (5, 32, 33, 69, 95 and 97) do not, which leaves 93.
        routines += vehicleModelRoutine(id) == id ? 1 : 0;
        EXPECT_LE(vehicleModelRoutine(id), id);
        EXPECT_GE(vehicleModelRoutine(id), 0);
    }
    EXPECT_EQ(routines, 93);
}

// The same vehicle is drawn twice, detailed and then small. The generic models report no
// footprint, so unless the draw clears the old one, the -0.05 of the first draw would linger.
TEST(VehicleDraw, FootprintIsForgottenByAGenericDraw) {
    Scene s;
    s.models.reportFootprint = true;
    s.vehicle.draw(false, 10.0f);
    EXPECT_EQ(s.vehicle.modelFootprint[0], -0.05f);
    s.vehicle.draw(false, 1.0f);
    EXPECT_EQ(s.models.calls.back().kind, 't');
    EXPECT_EQ(s.vehicle.modelFootprint[0], kNoFootprint);
}

TEST(VehicleDraw, FlamesSizedByTheRealTypeNotWhilePicking) {
    for (const auto& [level, size, pick] : {std::tuple{4, 1.0f, false}, std::tuple{2, 10.0f, false},
                                            std::tuple{4, 10.0f, true}}) {
        SCOPED_TRACE(testing::Message() << level << " " << size << " " << pick);
        Scene s;
        // A decoy: at level 2 the model comes from this row, and flames sized by it would be twice
        // as large, 3 being the square root of 9 as 1.5 is of 2.25.
        row(kGenericRow).silhouette = 9.0f;
        s.vehicle.spottedLevel = static_cast<int8_t>(level);
        s.vehicle.burning.set();
        s.drawing.pick = pick;
        s.vehicle.draw(false, size);
        if (pick) {
            EXPECT_TRUE(s.hook.flamePatches.empty());
            continue;
        }
        ASSERT_EQ(s.hook.flamePatches.size(), 1u);
        EXPECT_EQ(s.hook.flameBinds, 1);
        const auto& p = s.hook.flamePatches[0];
        EXPECT_EQ(p.x, 100.0f);
        EXPECT_EQ(p.y, 200.0f);
        EXPECT_NEAR(p.halfSize, 1.5f * 0.04f, 1e-7f);  // the real type's silhouette 2.25
        EXPECT_NEAR(p.height, 1.5f * 0.13f, 1e-7f);
        EXPECT_EQ(p.topFactor, 1.0f);
        EXPECT_TRUE(p.inFrame);
    }
    // A vehicle that does not burn lays no patch, which shows that the patches above come from the
    // burning flag.
    Scene quiet;
    quiet.vehicle.draw(false, 1.0f);
    EXPECT_TRUE(quiet.hook.flamePatches.empty());
}

// No recorder is installed here, so the draw has to cope with having no model drawing at all,
// leaving no footprint and culling switched on.
TEST(VehicleDraw, NothingWithoutModels) {
    Rows rows;
    FakeUnitBattle battle;
    unittest::QuietDrawing drawing;
    CrewedVehicle vehicle;
    vehicle.active = 1;
    vehicle.draw(false, 10.0f);
    EXPECT_EQ(vehicle.modelFootprint[0], kNoFootprint);
    EXPECT_TRUE(drawing.cull);
}

}  // namespace
