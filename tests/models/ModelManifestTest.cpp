// The manifest reads the project's rows and refuses a malformed one naming its line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "MeshFixture.h"
#include "models/ModelManifest.h"

namespace {

// Spot-checks two rows of the real manifest. Decimals are compared with strtof of the same text or
// a float literal, so a value that was rounded differently would fail.
TEST(ModelManifest, ReadsTheProjectsRowsWithTheirConstantsAsTheFloatsTheyName) {
    const ModelManifest m = parseModelManifest(readModelDataFile("manifest.txt"));
    ASSERT_TRUE(m.error.empty()) << m.error;
    // Rows are looked up by form and id together, and a missing one gives null. That is why the
    // pointer is asserted before it is used.
    const ModelManifestRow* row = m.find(ModelForm::kVehicle, 41);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->routine, "drawVehicleModel41");
    EXPECT_EQ(row->rig, ModelRigKind::kFull);
    EXPECT_EQ(row->triangles, TriangleForm::kTable);
    EXPECT_EQ(row->hull.size(), 6u);
    EXPECT_EQ(row->fans, 90);
    EXPECT_EQ(row->tableTriangles, 8);
    ASSERT_EQ(row->strips.size(), 4u);
    // The strip written L-14 in the manifest: left side, sign -1 and 14 triangles.
    EXPECT_EQ(row->strips[0], (ManifestStrip{TrackSide::kLeft, -1, 14}));
    EXPECT_EQ(row->strips[3], (ManifestStrip{TrackSide::kRight, 1, 10}));
    // These are optional fields, and reading one that the row did not give would be undefined, so
    // their presence is asserted first.
    ASSERT_TRUE(row->gunPivot && row->footprint && row->recoilLength);
    EXPECT_EQ(row->gunPivot->y, std::strtof("0.019699162", nullptr));
    EXPECT_EQ(row->footprint->minY, std::strtof("-0.128", nullptr));
    EXPECT_EQ(*row->recoilLength, -0.012f);
    EXPECT_FALSE(row->turretPivot);
    const ModelManifestRow* small = m.find(ModelForm::kVehicle, 34);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->rig, ModelRigKind::kFixed);
    EXPECT_TRUE(small->strips.empty());
    // Vehicles and guns number their models separately, so vehicle 34 must not be found as a gun.
    EXPECT_EQ(m.find(ModelForm::kGun, 34), nullptr);
}

// Covers the ways to write a group. A plain number or c sets the second member, parentheses clear
// it, and square brackets set the third as well. The ids 68 and 69 share one row and both must
// lead to it.
TEST(ModelManifest, ReadsEverySlotFormAndSharedIds) {
    const ModelManifest m = parseModelManifest(
        "model 68,69 drawVehicleModel68\n    hull c 0 [9]\n    gun (3) 4\n    turret-pivot 0 -0.033919 0 "
        "y\n");
    ASSERT_TRUE(m.error.empty()) << m.error;
    ASSERT_NE(m.find(ModelForm::kVehicle, 69), nullptr);
    const ModelManifestRow& row = *m.find(ModelForm::kVehicle, 68);
    EXPECT_EQ(row.hull, (std::vector<ManifestGroup>{
                            {ManifestGroup::kColour, true, false}, {0, true, false}, {9, true, true}}));
    EXPECT_EQ(row.gun, (std::vector<ManifestGroup>{{3, false, false}, {4, true, false}}));
    // The letter after the three coordinates chooses the form of the pivot, here y.
    EXPECT_EQ(row.turretPivot->form, PivotForm::kY);
}

// Some rows list their slots as a set with counts, others give groups in drawing order. The
// helpers rowSlots() and rowStripCount() answer for both kinds.
TEST(ModelManifest, ReadsARowOfSlotsAsASetWithItsGroupsAndStripCount) {
    const ModelManifest m = parseModelManifest(readModelDataFile("manifest.txt"));
    ASSERT_TRUE(m.error.empty()) << m.error;
    const ModelManifestRow& row = *m.find(ModelForm::kVehicle, 63);
    EXPECT_FALSE(row.staged);
    EXPECT_EQ(row.slotSet, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 15, 16}));
    // There are more groups than slots, 17 against 15, so the count can't be derived from the set.
    EXPECT_EQ(row.groupCount, 17);
    EXPECT_EQ(row.optionalSlot, 11);
    EXPECT_EQ(rowStripCount(row), 4);
    EXPECT_TRUE(row.footprintOffCentre);
    EXPECT_EQ(row.gunPivot->x, std::strtof("6.961e-06", nullptr));
    const ModelManifestRow& staged = *m.find(ModelForm::kVehicle, 41);
    EXPECT_TRUE(staged.staged);
    // Built from the row's groups: sorted, with each slot once. Model 41 binds slot 6 in the hull
    // and again for the gun, yet it is listed a single time.
    EXPECT_EQ(rowSlots(staged), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 12, 14, 15}));
    EXPECT_EQ(rowStripCount(staged), 4);
    EXPECT_EQ(m.find(ModelForm::kVehicle, 85)->turretPivot->form, PivotForm::kY);
    EXPECT_EQ(m.find(ModelForm::kVehicle, 50)->turretPivot->form, PivotForm::kXY);
}

// Each text has one mistake and must give the exact message, with lines counted from 1. Numbers
// must be finite floats, so nan and the overflowing 1e99 are refused like any other bad value.
TEST(ModelManifest, RefusesAMalformedRowNamingItsLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"    rig full\n", "line 1: a field before any row"},
        {"model 41\n", "line 1: a row opens with \"model IDS ROUTINE\" or \"gun IDS ROUTINE\""},
        {"model 99 r\n", "line 1: model ids are 0-98, separated by commas"},
        {"gun 23 r\n", "line 1: model ids are 0-22, separated by commas"},
        {"model 4,,5 r\n", "line 1: model ids are 0-98, separated by commas"},
        {"model 4 r\nmodel 5,4 s\n", "line 2: model id 4 has a row already"},
        {"tank 4 r\n", "line 1: a row opens with \"model\" or \"gun\"; its fields are indented"},
        {"model 4 r\n    rig spinning\n", "line 2: rig \"spinning\" is not a rig kind"},
        {"model 4 r\n    hull 0 17\n", "line 2: hull: \"17\" is not a slot 0-16, (slot), [slot] or c"},
        {"model 4 r\n    hull\n", "line 2: hull lists no group (\"-\" for none)"},
        {"model 4 r\n    strips L-14 X+2\n",
         "line 2: strips: \"X+2\" is not a side, sign and count such as L-14"},
        {"model 4 r\n    strips L14\n", "line 2: strips: \"L14\" is not a side, sign and count such as L-14"},
        {"model 4 r\n    fans -3\n", "line 2: fans wants one count"},
        {"model 4 r\n    footprint 0 0 1\n", "line 2: footprint wants min x, min y, max x, max y or none"},
        {"model 4 r\n    gun-pivot 0 0 nan\n", "line 2: gun-pivot wants x, y, z and optionally xy, yz or y"},
        {"model 4 r\n    gun-pivot 0 0 1e99\n", "line 2: gun-pivot wants x, y, z and optionally xy, yz or y"},
        {"model 4 r\n    muzzle 0 0.1\n", "line 2: muzzle wants x, y, z"},
        {"model 4 r\n    recoil -0.012x\n", "line 2: recoil wants one number"},
        {"model 4 r\n    colour 1 1 1\n", "line 2: unknown field \"colour\""},
        {"model 4 r\n    slots 0 2 1\n", "line 2: slots lists slots 0-16 ascending, each once"},
        {"model 4 r\n    slots 0 0\n", "line 2: slots lists slots 0-16 ascending, each once"},
        {"model 4 r\n    slots 0 17\n", "line 2: slots lists slots 0-16 ascending, each once"},
        {"model 4 r\n    optional-slot 17\n", "line 2: optional-slot wants one slot 0-16"},
        {"model 4 r\n    strips 0\n", "line 2: strips: \"0\" is not a side, sign and count such as L-14"},
        {"model 4 r\n    footprint-off-centre 1\n", "line 2: footprint-off-centre takes no value"},
    };
    for (const auto& c : cases) {
        const ModelManifest m = parseModelManifest(c.text);
        EXPECT_EQ(m.error, c.error) << c.text;
        EXPECT_TRUE(m.rows.empty()) << c.text;
    }
}

}  // namespace
