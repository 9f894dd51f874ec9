// The checker passes every fixture against its row and refuses a fixture broken in one way with that
// rule named.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "MeshFixture.h"
#include "models/ModelCheck.h"

namespace {

// Ties a fixture to the manifest row it must match. The row is found by form and id together,
// while the breakage cases find their subject by the fixture's name.
struct Subject {
    const char* fixture;
    bool projectManifest;  // data/models rather than the tests' own rows
    ModelForm form;
    int id;
};

// Every fixture named by a breakage case must stand here too, or that test stops for want of a
// subject. Keep the names unique, since that lookup scans the whole table and keeps the last
// match.
const Subject kSubjects[] = {
    {"model41", true, ModelForm::kVehicle, 41},
    {"model26", true, ModelForm::kVehicle, 26},
    {"model34", true, ModelForm::kVehicle, 34},
    {"fixed", false, ModelForm::kVehicle, 54},
    {"turret", false, ModelForm::kVehicle, 83},
    {"turret-on-pivot", false, ModelForm::kVehicle, 50},
    {"full-no-flash", false, ModelForm::kVehicle, 45},
    {"one-pivot", false, ModelForm::kVehicle, 58},
    {"turret-pivot", false, ModelForm::kVehicle, 85},
    {"pivot-twice", false, ModelForm::kVehicle, 59},
    {"optional", false, ModelForm::kVehicle, 66},
    {"unbound", false, ModelForm::kVehicle, 57},
    {"model98", false, ModelForm::kVehicle, 98},
    {"quads", false, ModelForm::kVehicle, 94},
    {"gun", false, ModelForm::kGun, 1},
};

// Both manifests are parsed on the first call, whichever one is asked for, and then live until the
// program ends, so references to their rows stay valid between tests.
const ModelManifest& manifest(bool project) {
    static const ModelManifest data = parseModelManifest(readModelDataFile("manifest.txt"));
    static const ModelManifest tests = parseModelManifest(readModelTestFile("manifest.txt"));
    return project ? data : tests;
}

// Finds the row for a subject and records a test failure when the manifest has an error or lacks
// the row. It uses EXPECT because the ASSERT macros return without a value and so cannot stand in
// a function that returns one.
const ModelManifestRow& rowOf(const Subject& s) {
    const ModelManifest& m = manifest(s.projectManifest);
    EXPECT_TRUE(m.error.empty()) << m.error;
    const ModelManifestRow* row = m.find(s.form, s.id);
    EXPECT_NE(row, nullptr) << s.fixture;
    // The fallback must be static, because the function returns a reference. With it a missing row
    // leaves the caller an empty row to check against instead of a null dereference, and the
    // failure is already recorded.
    static const ModelManifestRow none;
    return row != nullptr ? *row : none;
}

// An empty result from the checker means that no rule was broken. A fixture that cannot be loaded
// ends the test at once, while one that breaks a rule is reported and the loop goes on to the
// next.
TEST(ModelCheck, EveryFixtureKeepsEveryRuleOfItsRow) {
    for (const Subject& s : kSubjects) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(s.fixture);
        ASSERT_TRUE(f);
        std::optional<ModelRuleBreak> broken = checkModelMesh(f->mesh, rowOf(s));
        EXPECT_FALSE(broken) << s.fixture << ": " << (broken ? broken->message() : "");
    }
}

TEST(ModelCheck, Model41HoldsTheTablesItsRoutineNames) {
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    // Points hold three floats each and texture coordinates two, so 490 points make 1470 floats in
    // one table and 980 in the other.
    EXPECT_EQ(f->points.size(), 490u * 3);
    EXPECT_EQ(f->texCoords.size(), 490u * 2);
    int binds = 0;
    for (const ModelStep& s : f->steps) {
        // The comparison adds 1 for a bind step and 0 for any other kind.
        binds += s.kind == ModelStepKind::kBindTexture;
    }
    EXPECT_EQ(binds, 12);
}

/// Finds the i-th step of a kind (from 0).
ModelStep& nth(MeshFixture& f, ModelStepKind kind, int i = 0) {
    for (ModelStep& s : f.steps) {
        // The countdown runs only on steps of the wanted kind, because && skips it otherwise. With
        // i = 2 the first two matches lower it to 0 and the third is returned.
        if (s.kind == kind && i-- == 0) {
            return s;
        }
    }
    ADD_FAILURE() << "no such step";
    // Gives the caller a valid reference after the failure is recorded; the edit then lands on the
    // first step. The fixture must therefore hold at least one step.
    return f.steps.front();
}

// Counts matches as nth does but returns a position, for the cases that insert, erase or swap
// whole steps. When nothing matches it records a failure and returns 0.
size_t indexOf(const MeshFixture& f, ModelStepKind kind, int i = 0) {
    for (size_t k = 0; k < f.steps.size(); ++k) {
        if (f.steps[k].kind == kind && i-- == 0) {
            return k;
        }
    }
    ADD_FAILURE() << "no such step";
    return 0;
}

// One way to spoil a fixture and the rule the checker must then name. The checker reports a single
// break, so an edit has to leave intact whatever rule would be reported ahead of the expected one;
// that is why many cases adjust several tables or constants together.
struct Breakage {
    const char* what;
    const char* fixture;
    std::function<void(MeshFixture&)> breakIt;
    ModelRule rule;
};

// Each case loads its fixture afresh, spoils it, binds the spans again and compares the reported
// rule, so no edit carries over into the next case.
TEST(ModelCheck, RefusesEachBrokenRuleByName) {
    using K = ModelStepKind;
    const Breakage cases[] = {
        {"a point too few", "model41",
         [](MeshFixture& f) {
             // Drops one whole point and its pair, so the two tables still agree with each other
             // and only the steps ask for more than there is.
             f.points.resize(f.points.size() - 3), f.texCoords.resize(f.texCoords.size() - 2);
         },
         ModelRule::kTables},
        {"a pair missing", "model41", [](MeshFixture& f) { f.texCoords.pop_back(); }, ModelRule::kTables},
        {"a point nobody draws", "model34",
         [](MeshFixture& f) {
             // Adds a matching point and pair, so the tables agree in length but hold one point
             // more than the steps use up.
             f.points.insert(f.points.end(), {0, 0, 0}), f.texCoords.insert(f.texCoords.end(), {0, 0});
         },
         ModelRule::kTables},
        {"a value not a number", "model34",
         [](MeshFixture& f) { f.points[4] = std::numeric_limits<float>::quiet_NaN(); }, ModelRule::kFinite},
        {"an infinite muzzle", "model41", [](MeshFixture& f) { f.mesh.muzzleY = INFINITY; },
         ModelRule::kFinite},
        {"slot 17", "model34", [](MeshFixture& f) { nth(f, K::kBindTexture).value = 17; },
         ModelRule::kStepValues},
        {"an optional part past the end", "optional",
         [](MeshFixture& f) { nth(f, K::kOptionalPart).value = 200; }, ModelRule::kStepValues},
        {"a fan of 11", "model34",
         [](MeshFixture& f) {
             // One more triangle in the last fan: a point and a pair more at its end.
             ModelStep& last = nth(f, K::kFan, 21);
             // A fan of N triangles takes N + 2 points. Going from 2 to 11 raises that from 4 to
             // 13, hence 9 more points: 27 floats and 18 texture values, so that the table lengths
             // still fit the steps.
             last.value = 11;
             f.points.resize(f.points.size() + 27), f.texCoords.resize(f.texCoords.size() + 18);
         },
         ModelRule::kFanSize},
        {"a fan of 1", "model34",
         [](MeshFixture& f) {
             // A fan of 1 needs 3 points where a fan of 2 needs 4, so one point and one pair leave
             // the end of the tables with it.
             nth(f, K::kFan, 21).value = 1;
             f.points.resize(f.points.size() - 3), f.texCoords.resize(f.texCoords.size() - 2);
         },
         ModelRule::kFanSize},
        {"a strip of 17", "fixed",
         [](MeshFixture& f) {
             // A strip of N also takes N + 2 points, so 17 needs 19. The 13 extra points go in at
             // the front, where the first strip's data lies, as 39 floats and 26 texture values.
             nth(f, K::kTrackStrip).value = 17;
             const size_t more = 13;  // 19 points instead of 6
             f.points.insert(f.points.begin(), 3 * more, -0.035f),
                 f.texCoords.insert(f.texCoords.begin(), 2 * more, 0.5f);
         },
         ModelRule::kStripSize},
        {"a fan after a triangle", "fixed",
         [](MeshFixture& f) {
             // Trades the first table triangle with the step just before it, so the triangle comes
             // ahead of a fan. The table lengths still fit, since the same steps remain.
             std::swap(f.steps[indexOf(f, K::kTableTriangle)], f.steps[indexOf(f, K::kTableTriangle) - 1]);
         },
         ModelRule::kFansFirst},
        {"slot 0 bound second", "model41",
         [](MeshFixture& f) {
             // Only the slot numbers trade places; the steps and the data they draw stay where
             // they are.
             std::swap(nth(f, K::kBindTexture, 0).value, nth(f, K::kBindTexture, 1).value);
         },
         ModelRule::kSlotZeroFirst},
        {"a track strip in another group", "fixed", [](MeshFixture& f) { nth(f, K::kBindTexture).value = 2; },
         ModelRule::kSlotZeroFirst},
        {"a gun model with a lean", "gun",
         [](MeshFixture& f) { nth(f, K::kCounterTraverse).kind = K::kLean; }, ModelRule::kGunSteps},
        {"a left strip on the right", "model41",
         [](MeshFixture& f) { nth(f, K::kTrackStrip, 1).side = TrackSide::kLeft; }, ModelRule::kStripSide},
        {"a right track triangle at x = 0", "model98",
         [](MeshFixture& f) { f.trackTriangles[16 * 15] = 0.0f; }, ModelRule::kStripSide},
        {"an upper run of sign +1", "model41", [](MeshFixture& f) { nth(f, K::kTrackStrip, 0).sign = 1; },
         ModelRule::kStripSign},
        {"a ground run of sign -1", "model41", [](MeshFixture& f) { nth(f, K::kTrackStrip, 2).sign = -1; },
         ModelRule::kStripSign},
        {"a ground run 0.002 up", "fixed",
         [](MeshFixture& f) {
             // The first strip of this fixture has six points, 0 to 5, and z is the third float of
             // each point, at 3k + 2.
             for (int k = 0; k < 6; ++k)
                 f.points[3 * k + 2] = 0.002f;
         },
         ModelRule::kStripSign},
        {"an upper run at 0.005", "fixed",
         [](MeshFixture& f) {
             // With six points to a strip, points 12 to 17 belong to the third strip, which is an
             // upper run.
             for (int k = 12; k < 18; ++k)
                 f.points[3 * k + 2] = 0.005f;
         },
         ModelRule::kStripSign},
        {"a fan's v above 1", "model34", [](MeshFixture& f) { f.texCoords[1] = 1.01f; },
         ModelRule::kTexCoordRange},
        {"a quad's u below 0", "quads", [](MeshFixture& f) { f.quads[3] = -0.01f; },
         ModelRule::kTexCoordRange},
        {"both triangle forms", "model41",
         [](MeshFixture& f) {
             // The barrel's table triangle, the last data of the tables, given by value instead.
             nth(f, K::kTableTriangle, 7).kind = K::kTriangle;
             // A triangle is three points, so its data begins 9 floats before the end of the
             // points and 6 before the end of the texture coordinates.
             const size_t p = f.points.size() - 9, t = f.texCoords.size() - 6;
             for (int c = 0; c < 3; ++c) {
                 // A triangle given by value keeps each corner as x, y, z, u, v together, which
                 // makes 15 floats for the three corners.
                 f.triangles.insert(f.triangles.end(),
                                    {f.points[p + 3 * c], f.points[p + 3 * c + 1], f.points[p + 3 * c + 2],
                                     f.texCoords[t + 2 * c], f.texCoords[t + 2 * c + 1]});
             }
             // The copied corners must leave the tables, because the changed step no longer reads
             // them and they would remain as points that nothing draws. This has to follow the
             // copying.
             f.points.resize(p), f.texCoords.resize(t);
         },
         ModelRule::kOneTriangleForm},
        {"a footprint off by 0.001", "model34", [](MeshFixture& f) { f.mesh.footprint.maxY = 0.082f; },
         ModelRule::kFootprint},
        {"a footprint counting the barrel", "model41", [](MeshFixture& f) { f.mesh.footprint.maxY = 0.095f; },
         ModelRule::kFootprint},
        {"a hull off the centre line", "model34",
         [](MeshFixture& f) {
             // Stepping by three touches only the x of each point.
             for (size_t k = 0; k < f.points.size(); k += 3)
                 f.points[k] += 0.004f;
             // The footprint moves along with the points so that it still fits them. Its middle is
             // now at x = 0.0035, which leaves the centre rule as the one broken.
             f.mesh.footprint.minX = -0.027f, f.mesh.footprint.maxX = 0.034f;
         },
         ModelRule::kFootprintCentre},
        {"a pop too many", "turret",
         [](MeshFixture& f) {
             // The old end step becomes the surplus pop and a new end is appended, so the model
             // still closes with an end step and the culling rule is not the one reported.
             nth(f, K::kEndModel).kind = K::kPopMatrix;
             f.steps.push_back({K::kEndModel});
         },
         ModelRule::kStack},
        {"a push without its pop", "turret", [](MeshFixture& f) { nth(f, K::kPopMatrix).kind = K::kLean; },
         ModelRule::kStack},
        {"no way back from the pivot", "model41",
         [](MeshFixture& f) {
             // What a step's value means depends on its kind: a slot for a bind, a triangle count
             // for a fan, and for a translation the ModelTranslation stored as a byte.
             nth(f, K::kTranslate, 1).value = static_cast<uint8_t>(ModelTranslation::kFromTurretPivot);
         },
         ModelRule::kPivotReturn},
        {"a pivot of y and z with an x", "one-pivot", [](MeshFixture& f) { f.mesh.gunPivot.x = 0.001f; },
         ModelRule::kPivotReturn},
        {"a muzzle off the pivot's x", "model41", [](MeshFixture& f) { f.mesh.muzzleX = 0.0016f; },
         ModelRule::kMuzzleOnAxis},
        {"a muzzle off the pivot's z", "unbound", [](MeshFixture& f) { f.mesh.muzzleZ = 0.061f; },
         ModelRule::kMuzzleOnAxis},
        {"the barrel in slot 4", "model41", [](MeshFixture& f) { nth(f, K::kBindTexture, 11).value = 4; },
         ModelRule::kBarrelSlot},
        {"culling never back on", "model34", [](MeshFixture& f) { f.steps.pop_back(); }, ModelRule::kCulling},
        {"the quad model switching culling", "quads",
         [](MeshFixture& f) { f.steps.insert(f.steps.begin(), {K::kBeginModel}); }, ModelRule::kCulling},
        {"a lean in a pivot-only turret", "turret-on-pivot",
         [](MeshFixture& f) {
             // Goes in directly after the traverse. The new step draws nothing, so the tables need
             // no change.
             f.steps.insert(f.steps.begin() + static_cast<long>(indexOf(f, K::kTraverse)) + 1, {K::kLean});
         },
         ModelRule::kRig},
        {"the flash after the recoil", "model41",
         [](MeshFixture& f) { std::swap(nth(f, K::kMuzzleFlash).kind, nth(f, K::kRecoil).kind); },
         ModelRule::kRig},
        {"a traverse in a fixed model", "fixed",
         [](MeshFixture& f) { f.steps.insert(f.steps.begin() + 1, {K::kTraverse}); }, ModelRule::kRig},
        {"a lean rest of -0.0", "turret", [](MeshFixture& f) { f.mesh.leanRest = -0.0f; },
         ModelRule::kLeanRest},
        {"groups out of order", "model41",
         [](MeshFixture& f) {
             // Swaps the third and fourth binds rather than the first two, so slot 0 is still
             // bound first and only the order of the later groups is wrong.
             std::swap(nth(f, K::kBindTexture, 2).value, nth(f, K::kBindTexture, 3).value);
         },
         ModelRule::kSlots},
        {"the optional group not optional", "optional",
         [](MeshFixture& f) {
             // Removes only the marker; the steps it covered stay and are now drawn
             // unconditionally.
             f.steps.erase(f.steps.begin() + static_cast<long>(indexOf(f, K::kOptionalPart)));
         },
         ModelRule::kSlots},
        {"strips in another order", "model41",
         [](MeshFixture& f) {
             // The sides trade places but, of the points, only two x values do: index 48 is the x
             // of point 16, the second strip's first point. The rest of each strip stays on its
             // old side, so the side rule is the one named.
             std::swap(nth(f, K::kTrackStrip, 0).side, nth(f, K::kTrackStrip, 1).side);
             std::swap(f.points[0], f.points[48]);
         },
         ModelRule::kStripSide},
        {"a fan more than the row", "fixed",
         [](MeshFixture& f) {
             // The extra fan goes before the first table triangle, so fans still precede triangles
             // and only the count differs from the row.
             f.steps.insert(f.steps.begin() + static_cast<long>(indexOf(f, K::kTableTriangle)),
                            model_steps::fan(2));
             // The last three points are the table triangle's, so the fan's data must go ahead of
             // them. With 60 points this gives 3 * 57 = 171, the float where point 57 starts.
             const size_t at = 3 * (f.points.size() / 3 - 3);
             f.points.insert(f.points.begin() + static_cast<long>(at),
                             {-0.01f, 0, 0.03f, 0.01f, 0, 0.03f, 0.01f, 0.01f, 0.03f, -0.01f, 0.01f, 0.03f});
             // Dividing by 3 turns the float offset back into a point number, and two values per
             // point give the matching place here: 171 becomes 57, then 114. A fan of 2 brings
             // four pairs.
             f.texCoords.insert(f.texCoords.begin() + static_cast<long>(at / 3 * 2),
                                {0, 0, 1, 0, 1, 1, 0, 1});
         },
         ModelRule::kCounts},
        {"a footprint the row has not", "model34", [](MeshFixture& f) { f.mesh.reportsFootprint = false; },
         ModelRule::kConstants},
        {"a gun pivot off by a float", "model26",
         [](MeshFixture& f) { f.mesh.gunPivot.y = std::nextafter(f.mesh.gunPivot.y, 1.0f); },
         ModelRule::kConstants},
        {"the pivot given as xyz", "one-pivot",
         [](MeshFixture& f) { f.mesh.gunPivot.form = PivotForm::kXYZ; }, ModelRule::kMuzzleOnAxis},
        {"a recoil of -0.02", "model41", [](MeshFixture& f) { f.mesh.recoilLength = -0.02f; },
         ModelRule::kConstants},
    };
    for (const Breakage& c : cases) {
        std::unique_ptr<MeshFixture> f = loadMeshFixture(c.fixture);
        ASSERT_TRUE(f);
        const Subject* subject = nullptr;
        for (const Subject& s : kSubjects) {
            // Comparing through std::string compares the text; two const char pointers would
            // compare addresses.
            subject = std::string(s.fixture) == c.fixture ? &s : subject;
        }
        ASSERT_NE(subject, nullptr);
        c.breakIt(*f);
        // Resizing a table can move its storage and changes its length, so the mesh's spans must
        // be set again before the check reads them. Constants that a case changed in the mesh have
        // to survive this call.
        f->bind();
        std::optional<ModelRuleBreak> broken = checkModelMesh(f->mesh, rowOf(*subject));
        // This must be an ASSERT, because the next line reads the rule out of the optional.
        ASSERT_TRUE(broken) << c.what << " passed";
        EXPECT_EQ(broken->rule, c.rule) << c.what << ": " << broken->message();
    }
}

// The reverse of the breakage cases: the mesh stays whole and the row is changed. It asks only
// that some rule breaks, not which one.
TEST(ModelCheck, RefusesTheRowsItDoesNotMatch) {
    std::unique_ptr<MeshFixture> f = loadMeshFixture("model41");
    ASSERT_TRUE(f);
    ModelManifestRow row = *manifest(true).find(ModelForm::kVehicle, 41);
    const std::pair<const char*, std::function<void(ModelManifestRow&)>> changes[] = {
        {"another rig", [](ModelManifestRow& r) { r.rig = ModelRigKind::kFullNoFlash; }},
        {"a turret slot less", [](ModelManifestRow& r) { r.turret.pop_back(); }},
        {"a fan less", [](ModelManifestRow& r) { --r.fans; }},
        {"value triangles", [](ModelManifestRow& r) { r.triangles = TriangleForm::kValue; }},
        {"another strip order", [](ModelManifestRow& r) { std::swap(r.strips[0], r.strips[2]); }},
        {"another muzzle", [](ModelManifestRow& r) { r.muzzle[1] = 0.0767f; }},
        {"a gun model's rig", [](ModelManifestRow& r) { r.rig = ModelRigKind::kGun; }},
    };
    for (const auto& [what, change] : changes) {
        // A fresh copy for each change keeps the changes from adding up and hiding one that the
        // checker misses.
        ModelManifestRow changed = row;
        change(changed);
        EXPECT_TRUE(checkModelMesh(f->mesh, changed)) << what << " passed";
    }
}

// Checks a row that gives its slots as a plain set with a group count, under both scopes of the
// checker.
TEST(ModelCheck, ARowOfSlotsHoldsTheSetTheGroupsAndTheCountsAndAStandInOnlyTheSet) {
    // The optional fixture's row without its order by stage: slots 0 1 5 7 12 15 16 in 7 groups.
    std::unique_ptr<MeshFixture> f = loadMeshFixture("optional");
    ASSERT_TRUE(f);
    const ModelManifest m = parseModelManifest(
        "model 66 optional\n    rig one-pivot\n    triangles value\n    slots 0 1 5 7 12 15 16\n"
        "    groups 7\n    optional-slot 12\n    strips 4\n    fans 10\n    value 2\n"
        "    footprint -0.04 -0.06 0.04 0.06\n    gun-pivot 0.008238052 0.06429747 0.042599507\n"
        "    muzzle 0.008238052 0.14128365 0.042599507\n    recoil -0.012\n");
    // Stops here on a parse error, since the next line takes the first row without asking whether
    // there is one.
    ASSERT_TRUE(m.error.empty()) << m.error;
    const ModelManifestRow& row = m.rows.front();
    // Guards the point of the test: a staged row would have its slots compared by stage instead of
    // as a set.
    ASSERT_FALSE(row.staged);
    std::optional<ModelRuleBreak> broken = checkModelMesh(f->mesh, row);
    // The streamed message is evaluated only when the expectation fails, so the optional holds a
    // value whenever it is read.
    EXPECT_FALSE(broken) << broken->message();
    const struct {
        const char* what;
        std::function<void(ModelManifestRow&)> change;
        std::optional<ModelRule> full, standIn;
    } cases[] = {
        {"a slot more", [](ModelManifestRow& r) { r.slotSet.push_back(9); }, ModelRule::kSlots, ModelRule::kSlots},
        {"a slot less", [](ModelManifestRow& r) { r.slotSet.erase(r.slotSet.begin() + 1); }, ModelRule::kSlots,
         ModelRule::kSlots},
        {"a group more", [](ModelManifestRow& r) { ++r.groupCount; }, ModelRule::kSlots, std::nullopt},
        {"another optional slot", [](ModelManifestRow& r) { r.optionalSlot = 7; }, ModelRule::kSlots,
         ModelRule::kSlots},
        {"a fan more", [](ModelManifestRow& r) { ++r.fans; }, ModelRule::kCounts, std::nullopt},
        {"a strip more", [](ModelManifestRow& r) { ++r.stripCount; }, ModelRule::kCounts, std::nullopt},
        {"another muzzle", [](ModelManifestRow& r) { r.muzzle[1] = 0.1f; }, ModelRule::kConstants,
         ModelRule::kConstants},
    };
    for (const auto& c : cases) {
        ModelManifestRow changed = row;
        c.change(changed);
        for (const ModelCheckScope scope : {ModelCheckScope::kFull, ModelCheckScope::kStandIn}) {
            const std::optional<ModelRule> want = scope == ModelCheckScope::kFull ? c.full : c.standIn;
            broken = checkModelMesh(f->mesh, changed, scope);
            // Compares first whether there is a break at all; the rule is compared only when one
            // was both expected and found.
            EXPECT_EQ(broken.has_value(), want.has_value()) << c.what << (broken ? ": " + broken->message() : "");
            if (broken && want) {
                EXPECT_EQ(broken->rule, *want) << c.what << ": " << broken->message();
            }
        }
    }
}

TEST(ModelCheck, AFootprintOffTheCentreLinePassesOnlyWhereTheRowSaysSo) {
    std::unique_ptr<MeshFixture> f = loadMeshFixture("optional");
    ASSERT_TRUE(f);
    ModelManifestRow row = *manifest(false).find(ModelForm::kVehicle, 66);
    for (size_t i = 0; i < f->points.size(); i += 3) {  // the whole model 0.004 to the right
        f->points[i] += 0.004f;
    }
    // Mesh and row get the same new footprint, -0.04 to 0.04 moved by 0.004, so they still agree
    // with each other and with the moved points. Only the centre rule is left to break.
    for (ModelFootprint* fp : {&f->mesh.footprint, &*row.footprint}) {
        fp->minX = -0.036f, fp->maxX = 0.044f;
    }
    std::optional<ModelRuleBreak> broken = checkModelMesh(f->mesh, row);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->rule, ModelRule::kFootprintCentre) << broken->message();
    // The same mesh is checked again with just this flag changed, which shows that the flag alone
    // lifts the rule.
    row.footprintOffCentre = true;
    broken = checkModelMesh(f->mesh, row);
    EXPECT_FALSE(broken) << broken->message();
}

TEST(ModelCheck, AMuzzleOffItsPivotsAxisPassesOnlyWhereTheRowSaysSo) {
    // A pivot used twice and given whole, with the muzzle beside it: the one such model's form.
    std::unique_ptr<MeshFixture> f = loadMeshFixture("pivot-twice");
    ASSERT_TRUE(f);
    // Both pivots take the same value, as the model uses one pivot twice. The muzzle set below
    // lies 0.000541 from it in x and 0.001314 in z; its distance in y is the barrel's length and
    // breaks nothing.
    f->mesh.turretPivot = f->mesh.gunPivot = {-0.00567f, 0.05429f, 0.07745f, PivotForm::kXYZ};
    f->mesh.muzzleX = -0.005129f, f->mesh.muzzleY = 0.103597f, f->mesh.muzzleZ = 0.076136f;
    ModelManifestRow row = *manifest(false).find(ModelForm::kVehicle, 59);
    // The row takes the very floats of the mesh, because constants are compared so closely that a
    // pivot one float off is refused. A difference here would report kConstants in place of the
    // axis rule.
    row.turretPivot = row.gunPivot = f->mesh.gunPivot;
    row.muzzle[0] = f->mesh.muzzleX, row.muzzle[1] = f->mesh.muzzleY, row.muzzle[2] = f->mesh.muzzleZ;
    std::optional<ModelRuleBreak> broken = checkModelMesh(f->mesh, row);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->rule, ModelRule::kMuzzleOnAxis);
    row.muzzleOffAxis = true;
    broken = checkModelMesh(f->mesh, row);
    EXPECT_FALSE(broken) << broken->message();
}

TEST(ModelCheck, ModelGroupsCountTheirBindsAndKeepTheUnboundRun) {
    std::unique_ptr<MeshFixture> f = loadMeshFixture("unbound");
    ASSERT_TRUE(f);
    std::vector<MeshGroup> groups = meshGroups(f->mesh);
    // The fifth group is read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(groups.size(), 9u);
    const MeshGroup& run = groups[4];
    EXPECT_EQ(run.stage, ModelStage::kGun);
    // The run has a slot although no bind step opens it, so a group's slot alone does not tell
    // whether it was bound; the flag does.
    EXPECT_EQ(run.group.slot, 3);
    EXPECT_FALSE(run.group.bound);
    EXPECT_EQ(run.fans, 2);
    EXPECT_EQ(run.singles, 1);
    // Eight bound groups out of nine, with the fifth already shown to be unbound, means that it is
    // the only such run.
    EXPECT_EQ(std::count_if(groups.begin(), groups.end(), [](const MeshGroup& g) { return g.group.bound; }),
              8);
}

}  // namespace
