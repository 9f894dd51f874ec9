// The project's manifest rows and the stand-ins built from them: the rows add up to the routines' budgets
// and cover every model id through the units' own routine map, every stand-in keeps the checker's rules
// for its row, and drawn it shows its row's optional part, footprint, pivots and shot.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CallRecorder.h"
#include "MeshFixture.h"
#include "app/toolkit/Streamable.h"
#include "models/ModelCheck.h"
#include "models/ModelDrawing.h"
#include "models/StandInModels.h"
#include "units/VehicleModelDrawing.h"

namespace {

/// The routines the scene draws with shapes of its own until their meshes come.
const std::set<int32_t> kOwnShapes = {18, 96, 98};

TEST(StandInModels, TheBuiltInManifestIsTheProjectsFile) {
    const ModelManifest& built = projectModelManifest();
    ASSERT_TRUE(built.error.empty()) << built.error;
    const ModelManifest file = parseModelManifest(readModelDataFile("manifest.txt"));
    // Fatal on purpose: the loop indexes both lists by the file's length. Rows are compared by
    // position, so a different order fails as well.
    ASSERT_EQ(built.rows.size(), file.rows.size());
    for (size_t i = 0; i < file.rows.size(); ++i) {
        EXPECT_EQ(built.rows[i].routine, file.rows[i].routine);
        EXPECT_EQ(built.rows[i].fans, file.rows[i].fans);
    }
}

// Sums the budgets over the vehicle rows, then walks the ids the other way, from the units' map
// back to a row, so that neither a missing row nor a wrongly listed id passes.
TEST(StandInModels, TheRowsCoverEveryIdAndAddUpToTheRoutinesBudgets) {
    const ModelManifest& m = projectModelManifest();
    int32_t fans = 0, strips = 0, table = 0, value = 0, quads = 0;
    std::set<int32_t> routines;
    for (const ModelManifestRow& row : m.rows) {
        if (row.form != ModelForm::kVehicle) {
            continue;
        }
        fans += row.fans;
        strips += rowStripCount(row);
        table += row.tableTriangles;
        value += row.valueTriangles;
        quads += row.quads;
        routines.insert(row.ids.front());
        // A row's first id doubles as its routine's number: a row whose ids start with 63 must be
        // named drawVehicleModel63. The later tests look meshes up by that number.
        EXPECT_EQ(row.routine, "drawVehicleModel" + std::to_string(row.ids.front()));
        if (!row.staged) {
            // Unless the row is staged, it needs at least as many groups as its slot set has
            // entries.
            EXPECT_GE(row.groupCount, static_cast<int32_t>(row.slotSet.size())) << row.routine;
        }
    }
    // The set drops duplicates, so 90 counts distinct routines, not rows.
    EXPECT_EQ(routines.size(), 90u);
    EXPECT_EQ(fans, 11285);
    EXPECT_EQ(strips, 597);
    EXPECT_EQ(table, 1051);
    EXPECT_EQ(value, 492);
    EXPECT_EQ(quads, 8);
    // Every id reaches, through the units' map, the row that lists it, but the scene's own shapes.
    for (int32_t id = 0; id < kVehicleModelIds; ++id) {
        const int32_t routine = vehicleModelRoutine(id);
        const ModelManifestRow* row = m.find(ModelForm::kVehicle, id);
        // These ids must have no row at all; a row turning up for one of them means kOwnShapes
        // needs updating too.
        if (kOwnShapes.count(routine) != 0) {
            EXPECT_EQ(row, nullptr) << id;
            continue;
        }
        ASSERT_NE(row, nullptr) << id;
        // Several ids may share a routine, so the row found for an id is checked by its first id
        // and not by the id itself.
        EXPECT_EQ(row->ids.front(), routine) << id;
    }
}

TEST(StandInModels, EveryStandInKeepsTheRulesOfItsRow) {
    const ModelManifest& m = projectModelManifest();
    for (const ModelManifestRow& row : m.rows) {
        const ModelMesh* mesh = standInVehicleMesh(row.ids.front());
        ASSERT_NE(mesh, nullptr) << row.routine;
        EXPECT_STREQ(mesh->name, row.routine.c_str());
        const std::optional<ModelRuleBreak> broken = checkModelMesh(*mesh, row, ModelCheckScope::kStandIn);
        EXPECT_FALSE(broken) << row.routine << ": " << (broken ? broken->message() : "");
    }
    // The quad model's stand-in is already the whole of its row.
    const ModelManifestRow* quads = m.find(ModelForm::kVehicle, 94);
    ASSERT_NE(quads, nullptr);
    const std::optional<ModelRuleBreak> broken = checkModelMesh(*standInVehicleMesh(94), *quads);
    EXPECT_FALSE(broken) << (broken ? broken->message() : "");
    // 18 is one of kOwnShapes and has no mesh; 99 and -1 must give null as well.
    EXPECT_EQ(standInVehicleMesh(18), nullptr);
    EXPECT_EQ(standInVehicleMesh(99), nullptr);
    EXPECT_EQ(standInVehicleMesh(-1), nullptr);
}

// What one drawing leaves behind: the raw calls, the draw state, a tally by call name and the
// slots bound. The tallies only grow, so each case needs a fresh one.
struct Drawn {
    CallRecorder recorder;
    ModelDrawState state;
    std::map<std::string, int> count;
    std::set<int> bound;
};

void drawStandIn(Drawn& d, int32_t routine, bool optionalPart, const PartTextureSet& set) {
    // Only the address is kept, so the set has to outlive the drawing.
    d.state.partTextures = &set;
    d.state.turretTraverse = 30.0f;
    d.state.gunElevation = 5.0f;
    d.state.turretLean = 3.0f;
    RecordingFirer firer{d.recorder};
    const ModelMesh* mesh = standInVehicleMesh(routine);
    ASSERT_NE(mesh, nullptr);
    drawModelMesh(d.recorder, *mesh, d.state, false, optionalPart, firer);
    for (const RecordedCall& c : d.recorder.calls) {
        ++d.count[c.name];
        if (c.name == "bind") {
            for (int k = 0; k < kPartTextureSlots; ++k) {
                // A bind is traced back to its slot by pointer, which works only if no two slots
                // share a texture.
                if (set[static_cast<size_t>(k)] == c.texture) {
                    d.bound.insert(k);
                }
            }
        }
    }
}

TEST(StandInModels, DrawnTheyShowTheirRowsPartsAndShot) {
    // One object per slot, just to give each slot an address of its own.
    std::array<Streamable, kPartTextureSlots> objects;
    PartTextureSet set{};
    for (size_t k = 0; k < set.size(); ++k) {
        set[k] = &objects[k];
    }
    // Routine 63 comes twice to show the switch: without the optional part slot 11 must stay
    // unbound, with it slot 11 must be bound.
    const struct {
        int32_t routine;
        bool optionalPart;
        bool optionalShown;  // slot of the optional group bound
        // -1 when the case has no optional slot to check.
        int32_t optionalSlot;
        // Expected call counts; pushes also serves for the pops, and leans counts rotateY.
        int flashes, recoils, pushes, leans;
        const char* pivotCall;  // the turret pivot's translation, or ""
    } cases[] = {
        {63, false, false, 11, 1, 1, 1, 1, ""},
        {63, true, true, 11, 1, 1, 1, 1, ""},
        {66, true, true, 12, 1, 1, 1, 0, ""},
        {68, false, false, 9, 1, 1, 1, 0, ""},
        {0, false, false, -1, 0, 0, 0, 0, ""},
        {2, false, false, -1, 0, 0, 1, 0, "translateY"},
        {50, false, false, -1, 0, 0, 1, 0, "translateXY"},
        {45, false, false, -1, 0, 1, 1, 1, ""},
        {85, false, false, -1, 1, 1, 1, 1, "translateY"},
        {94, false, false, -1, 1, 0, 1, 0, ""},
    };
    for (const auto& c : cases) {
        Drawn d;
        drawStandIn(d, c.routine, c.optionalPart, set);
        const ModelManifestRow& row = *projectModelManifest().find(ModelForm::kVehicle, c.routine);
        // Indexing the map creates a zero for a call that was never recorded, so expecting 0 works
        // too.
        EXPECT_EQ(d.count["flash"], c.flashes) << c.routine;
        EXPECT_EQ(d.count["recoil"], c.recoils) << c.routine;
        EXPECT_EQ(d.count["push"], c.pushes) << c.routine;
        EXPECT_EQ(d.count["pop"], c.pushes) << c.routine;
        EXPECT_EQ(d.count["rotateY"], c.leans) << c.routine;
        if (*c.pivotCall != '\0') {
            // The pivot's translation is expected exactly twice per drawing; cases with an empty
            // name skip this check.
            EXPECT_EQ(d.count[c.pivotCall], 2) << c.routine;
        }
        if (c.optionalSlot >= 0) {
            EXPECT_EQ(d.bound.count(c.optionalSlot) == 1, c.optionalShown) << c.routine;
        }
        // Equal push and pop counts would not reveal a wrong nesting level, so the depth at the
        // end is checked too.
        EXPECT_EQ(d.recorder.depth, 0) << c.routine;
        // What is bound is the row's slots, less an optional group left out.
        std::vector<int32_t> want = rowSlots(row);
        if (!c.optionalShown && c.optionalSlot >= 0) {
            // The optional slot has to be among the row's slots, since erase needs an existing
            // element.
            want.erase(std::find(want.begin(), want.end(), c.optionalSlot));
        }
        // The set yields its slots ascending and without repeats, so rowSlots must list them that
        // way for the vectors to match.
        EXPECT_EQ(std::vector<int32_t>(d.bound.begin(), d.bound.end()), want) << c.routine;
        if (row.footprint) {
            EXPECT_EQ(d.state.footprintMinX, row.footprint->minX) << c.routine;
            EXPECT_EQ(d.state.footprintMaxY, row.footprint->maxY) << c.routine;
        } else {
            // A row without a footprint must leave the state at the "none" value.
            EXPECT_EQ(d.state.footprintMinX, kNoFootprint) << c.routine;
        }
        if (c.flashes > 0) {
            const auto flash = std::find_if(d.recorder.calls.begin(), d.recorder.calls.end(),
                                            [](const RecordedCall& r) { return r.name == "flash"; });
            // The flash carries 1.0 first, then the row's muzzle point as x, y, z.
            EXPECT_EQ(flash->values, (std::vector<float>{1.0f, row.muzzle[0], row.muzzle[1], row.muzzle[2]}));
        }
    }
}

}  // namespace
