// The unit information window: the sheets' texts as the viewing side knows the unit, and the window
// opened and closed with Enter, turned by its page button and closed when its unit goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/PushButton.h"
#include "app/toolkit/Random.h"
#include "battle/screen/ScreenFixture.h"
#include "battle/screen/UnitInfoSheet.h"
#include "battle/screen/UnitInfoWindow.h"
#include "units/InfantryUnit.h"
#include "units/Vehicle.h"

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand outside
// screentest. It shortens failure messages to place, font and text. A mismatch of alignment or
// colour therefore doesn't show here, only in the output of written().
void PrintTo(const InfoLine& line, std::ostream* out) {
    *out << line.x << "," << line.y << " f" << line.font << " \"" << line.text << "\"";
}

namespace screentest {
namespace {

constexpr int32_t kBazookaTeam = 20;   // a rocket launcher of short reach
constexpr int32_t kPlatoonHq = 1;
constexpr int32_t kPillbox = 142;
constexpr int32_t kTungstenGun = 157;  // a gun whose rounds include tungsten
constexpr uint8_t kEnter = 13;
constexpr int32_t kCommandGo = 9;

using UnitInfoTest = ScreenTest;

// Writes one row per line in the order x, y, alignment, font, colour, text. This is the format of
// the golden files, so a change here makes every recorded sheet differ. The colours are cast to
// int because a byte-sized value would go to the stream as a character.
std::string written(const std::vector<InfoLine>& lines) {
    std::ostringstream out;
    for (const InfoLine& line : lines) {
        out << line.x << " " << line.y << " " << line.alignment << " " << line.font << " " << int(line.red) << ","
            << int(line.green) << "," << int(line.blue) << " " << line.text << "\n";
    }
    return out.str();
}

/// Compares the lines with the golden file of the name (written anew with VELMORA_UPDATE_GOLDEN).
void expectGolden(const std::vector<InfoLine>& lines, const std::string& name) {
    const std::string path = std::string(VELMORA_TEST_DATA) + "/infowindow/" + name + ".txt";
    const std::string text = written(lines);
    // With the variable set, the new text is written first and then read back below, so the
    // comparison is against the text just recorded. The temporary stream closes at the end of its
    // statement, which flushes the file before it is opened for reading.
    if (std::getenv("VELMORA_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Binary mode on both sides keeps the "\n" of written() as it is on platforms that translate
    // line ends. If the file can't be opened, golden stays empty and the comparison fails for any
    // sheet that has lines.
    std::ifstream in(path, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << name;
}

// Matches the whole text of a line, so "Type:" isn't found inside a longer line. Use
// lineStarting() for a prefix.
bool hasText(const std::vector<InfoLine>& lines, const std::string& wanted) {
    return std::any_of(lines.begin(), lines.end(), [&](const InfoLine& l) { return l.text == wanted; });
}

// Returns the first line with this prefix, or null. rfind with position 0 can only match at the
// very start. The pointer leads into the caller's vector, so the vector must be kept in a variable
// and not passed as a temporary.
const InfoLine* lineStarting(const std::vector<InfoLine>& lines, const std::string& start) {
    for (const InfoLine& l : lines) {
        if (l.text.rfind(start, 0) == 0) {
            return &l;
        }
    }
    return nullptr;
}

TEST_F(UnitInfoTest, TheFullestSheetsOfAVehicleAndAnInfantryUnitAreAsRecorded) {
    seedRandom(1);  // the squad's close weapons are drawn as it is made
    Unit* tank = add(kCategoryVehicle, kSherman, kGerman, 50.0f, 50.0f);
    Unit* squad = this->squad(80.0f, 50.0f);
    Unit* bazooka = add(kCategoryInfantry, kBazookaTeam, kGerman, 90.0f, 50.0f);
    for (Unit* unit : {tank, squad, bazooka}) {
        unit->assignDesignation();
    }
    // The ride is set by hand on both units, the squad's transport and the tank's passenger, so
    // that the two records agree before either sheet is made.
    static_cast<InfantryUnit*>(squad)->transport = tank;  // riding on the tank
    static_cast<Vehicle*>(tank)->addPassenger(*squad);
    // The second argument chooses the page: false gives the unit's sheet, true its kills.
    expectGolden(unitInfoLines(*tank, false), "own-tank");
    expectGolden(unitInfoLines(*squad, false), "own-squad");
    expectGolden(unitInfoLines(*bazooka, false), "own-bazooka");
}

TEST_F(UnitInfoTest, AnEnemyIsDescribedOnlyAsFarAsItIsKnown) {
    shell.fog = 2;
    struct Case {
        int32_t category;
        int32_t type;
        int32_t level;
        bool described;
    };
    // Each pair stands on both sides of a threshold under fog 2: a vehicle is described from level
    // 3, infantry only from level 4. At level 3 the tank has its sheet while the squad still gets
    // the notice.
    const Case cases[] = {
        {kCategoryVehicle, kSherman, 2, false},
        {kCategoryVehicle, kSherman, 3, true},
        {kCategoryInfantry, kRifleSquad, 3, false},
        {kCategoryInfantry, kRifleSquad, 4, true},
    };
    for (const Case& c : cases) {
        Unit* enemy = add(c.category, c.type, kAmerican, 100.0f, 100.0f);
        enemy->spottedLevel = c.level;
        const std::vector<InfoLine> lines = unitInfoLines(*enemy, false);
        const InfoLine* none = lineStarting(lines, "No Further Data...");
        // The notice and the description exclude each other, so a missing notice must coincide
        // with a case marked as described.
        EXPECT_EQ(none == nullptr, c.described) << c.category << " at " << c.level;
        if (none != nullptr) {
            EXPECT_EQ(none->x, 3);
            EXPECT_EQ(none->y, 44);
            EXPECT_EQ(lines.size(), 2u) << "the title and the notice";
        }
        EXPECT_EQ(lines[0].y, 8);
        EXPECT_EQ(lines[0].red, 100);
        EXPECT_EQ(lines[0].text.rfind("Allied ", 0), 0u) << "an enemy not known fully is not named";
        // The next case puts its enemy on the same spot, so this one is removed first.
        battle().destroyUnit(enemy);
    }
}

TEST_F(UnitInfoTest, TheKillsPageNeedsFullInformation) {
    shell.fog = 2;
    Unit* own = squad(50.0f, 50.0f);
    Unit* enemy = add(kCategoryInfantry, kRifleSquad, kAmerican, 100.0f, 100.0f);
    // Level 4 is enough for an infantry sheet under fog 2, yet the kills stay hidden. The count
    // set below makes sure the notice comes from missing knowledge and not from an empty record.
    enemy->spottedLevel = 4;
    enemy->kills.infantryCasualties = 3;
    EXPECT_EQ(unitInfoLines(*enemy, true).back().text, "Kill information unavailable...");
    EXPECT_EQ(unitInfoLines(*own, true).back().text, "No kills...");
    own->kills.infantryCasualties = 1;
    own->kills.gunsDestroyed = 2;
    own->kills.addVehicleKill(kSherman);
    own->kills.addVehicleKill(kSherman);
    // A type of -1 stands for a vehicle that couldn't be named. It gets a row of its own and isn't
    // added to the two Shermans.
    own->kills.addVehicleKill(-1);
    const std::vector<InfoLine> lines = unitInfoLines(*own, true);
    // The title and four rows: infantry, guns, one row for both Shermans, and the unidentified
    // vehicle. The first row is at y 29 and the fourth at 74, which is three steps of 15 further
    // down.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].text, "1 infantry casualty caused");
    EXPECT_EQ(lines[1].y, 29);
    EXPECT_EQ(lines[2].text, "2 guns destroyed");
    EXPECT_EQ(lines[3].text, "2 " + std::string(vehicleType(kSherman)->shortName) + "s destroyed");
    EXPECT_EQ(lines[4].text, "1 unidentified vehicle destroyed");
    EXPECT_EQ(lines[4].y, 74);
    shell.fog = 1;
    enemy->spottedLevel = 2;  // spotted: under partial fog its kills show
    EXPECT_EQ(unitInfoLines(*enemy, true).back().text, "3 infantry casualties caused");
}

TEST_F(UnitInfoTest, APillboxSheetHasNoVehicleRowsOrArmour) {
    Unit* pillbox = add(kCategoryVehicle, kPillbox, kGerman, 50.0f, 50.0f);
    // A pillbox is added under the vehicle category, so only this property sets it apart from a
    // tank. The rows below would be expected if it didn't hold.
    ASSERT_TRUE(static_cast<Vehicle*>(pillbox)->isPillbox());
    const std::vector<InfoLine> lines = unitInfoLines(*pillbox, false);
    for (const char* row : {"Type:", "Maximum Speed:", "Weight:", "Engine:", "Ground Pressure:", "Silhouette:",
                            "Transport Class:", "Passenger Capacity:", "(mm/slope)"}) {
        EXPECT_FALSE(hasText(lines, row)) << row;
    }
    expectGolden(lines, "pillbox");
}

TEST_F(UnitInfoTest, AShortRangedWeaponKeepsItsColumnsAndTungstenReplacesHighExplosive) {
    Unit* bazooka = add(kCategoryInfantry, kBazookaTeam, kGerman, 50.0f, 50.0f);
    const std::vector<InfoLine> lines = unitInfoLines(*bazooka, false);
    // The four leading spaces belong to the row's label, as the angle is padded to a fixed width.
    const InfoLine* zero = lineStarting(lines, "    0 deg");
    ASSERT_NE(zero, nullptr);
    // The ammunition name starts at column 48 even though the longer ranges are empty, so the row
    // is 48 + 9 = 57 characters long. Trimming the blank columns would move the name to the left.
    EXPECT_EQ(zero->text.size(), 48u + std::string("HOLLW (c)").size()) << zero->text;
    EXPECT_EQ(zero->text.substr(48), "HOLLW (c)");
    // From column 28 on, the first character that isn't a blank must be the H of the name at 48.
    // Columns 28 to 47, those of the longer ranges, are therefore empty.
    EXPECT_EQ(zero->text.find_first_not_of(' ', 28), zero->text.find("HOLLW")) << "only the 100 m column";

    Unit* gun = add(kCategoryVehicle, kTungstenGun, kGerman, 80.0f, 50.0f);
    const std::vector<InfoLine> gunLines = unitInfoLines(*gun, false);
    int32_t ap = 0, tungsten = 0, he = 0;
    // Counts the rows that contain each name, not the occurrences within a row. One AP row and one
    // tungsten row are expected, and none for high explosive.
    for (const InfoLine& line : gunLines) {
        ap += line.text.find("AP (a)") != std::string::npos ? 1 : 0;
        tungsten += line.text.find("TUNG (t)") != std::string::npos ? 1 : 0;
        he += line.text.find("HE (h)") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(ap, 1);
    EXPECT_EQ(tungsten, 1);
    EXPECT_EQ(he, 0);
}

TEST_F(UnitInfoTest, MachineGunsSharingAPoolShowTheirRoundsOnce) {
    auto* tank = static_cast<Vehicle*>(add(kCategoryVehicle, kSherman, kGerman, 50.0f, 50.0f));
    const VehicleType& row = *tank->type();
    // The test rests on both guns drawing from one pool; with separate pools, two counts would be
    // right.
    ASSERT_EQ(machineGunAmmoPool(row.bowMg), machineGunAmmoPool(row.coaxialMg));
    tank->machineGunAmmo[static_cast<size_t>(machineGunAmmoPool(row.bowMg))] = 77;
    const std::vector<InfoLine> lines = unitInfoLines(*tank, false);
    const InfoLine* line = lineStarting(lines, "MG:");
    ASSERT_NE(line, nullptr);
    // Searching from the front and from the back meets at the same position when no second "(77)"
    // follows.
    EXPECT_EQ(line->text.find("(77)"), line->text.rfind("(77)")) << line->text;
    EXPECT_LT(line->text.find(" bow,"), line->text.find("(77)")) << "after the coaxial gun: " << line->text;
}

TEST_F(UnitInfoTest, CloseAntitankWeaponsAndLeaderRatingsNameWhatIsCarried) {
    auto* squad = static_cast<InfantryUnit*>(this->squad(50.0f, 50.0f));
    struct Case {
        int32_t weapon;
        int32_t grenades;
        int32_t special;
        const char* line;
    };
    const Case cases[] = {
        {49, 2, 0, "2 Rifle Grenade"},
        {52, 1, 0, "1 Panzerfaust-30"},
        {53, 3, 2, "3 Panzerfaust-60, 2 demo"},
        {54, 1, 0, "1 Panzerfaust-100"},
    };
    // One squad serves all cases, so each case sets all three fields again. A special count of 0
    // leaves the ", 2 demo" part out.
    for (const Case& c : cases) {
        squad->antitankGrenadeWeapon = c.weapon;
        squad->antitankGrenades = static_cast<int8_t>(c.grenades);
        squad->specialGrenades = static_cast<int8_t>(c.special);
        const std::vector<InfoLine> lines = unitInfoLines(*squad, false);
        const InfoLine* line = lineStarting(lines, std::to_string(c.grenades) + " ");
        ASSERT_NE(line, nullptr) << c.line;
        EXPECT_EQ(line->text, c.line);
        EXPECT_EQ(line->y, 59);
        EXPECT_EQ(line->red, 255);
        EXPECT_EQ(line->green, 100);
    }
    auto* hq = static_cast<InfantryUnit*>(add(kCategoryInfantry, kPlatoonHq, kGerman, 60.0f, 50.0f));
    ASSERT_TRUE(hq->isHeadquarters(nullptr));
    // Each rating takes two bits: 2 + (1 << 2) + (3 << 4) = 54. The bits hold Combat before
    // Morale, but the line names Morale first.
    hq->leaderRatings = 0x2 | (0x1 << 2) | (0x3 << 4);  // Command 2, Combat 1, Morale 3
    const std::vector<InfoLine> hqLines = unitInfoLines(*hq, false);
    const InfoLine* ratings = lineStarting(hqLines, "Command");
    ASSERT_NE(ratings, nullptr);
    EXPECT_EQ(ratings->text, "Command +2  Morale +3  Combat +1");
    EXPECT_EQ(ratings->font, 1);
}

TEST_F(UnitInfoTest, EnterOpensTheWindowThePageButtonTurnsItAndEnterClosesIt) {
    openView();
    Unit* tank = add(kCategoryVehicle, kSherman, kGerman, 100.0f, 100.0f);
    typeKey(kEnter, false, false);
    EXPECT_EQ(screen.infoWindow(), nullptr) << "nothing selected";
    battle().selectUnit(tank);
    typeKey(kEnter, false, false);
    UnitInfoWindow* info = screen.infoWindow();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->unit(), tank);
    EXPECT_EQ(info->width(), 402);
    EXPECT_EQ(info->height(), 390);
    EXPECT_FALSE(info->showsKills());
    // The offset of 10 puts the click inside the page button and not on its corner.
    click(UnitInfoWindow::kPageX + 10, UnitInfoWindow::kPageY + 10);
    EXPECT_TRUE(info->showsKills());
    Unit* other = squad(120.0f, 100.0f);
    battle().selectUnit(other);
    // The window opened for the tank stays and changes its unit, so the pointer taken earlier is
    // still good. After the next Enter it must not be used, which is why the screen is asked
    // instead.
    EXPECT_EQ(info->unit(), other) << "the info follows the selection";
    typeKey(kEnter, false, false);
    EXPECT_EQ(screen.infoWindow(), nullptr);
    pumpAll();
}

TEST_F(UnitInfoTest, TheWindowClosesWhenTheSelectionGoesOrItsUnitIsDestroyed) {
    openView();
    Unit* tank = add(kCategoryVehicle, kSherman, kGerman, 100.0f, 100.0f);
    battle().selectUnit(tank);
    // The toggle opens a window only when none is there. Each part below therefore checks that the
    // window has gone before it toggles again.
    screen.toggleUnitInfoWindow();
    ASSERT_NE(screen.infoWindow(), nullptr);
    battle().selectUnit(nullptr);
    EXPECT_EQ(screen.infoWindow(), nullptr);
    battle().selectUnit(tank);
    screen.toggleUnitInfoWindow();
    // The tank is destroyed while still selected, so the window has to let go of it without a
    // separate deselection by the test.
    battle().destroyUnit(tank);
    EXPECT_EQ(screen.infoWindow(), nullptr);
    pumpAll();  // a window left pointing at the unit would draw it now
    battle().selectUnit(squad(120.0f, 100.0f));
    screen.toggleUnitInfoWindow();
    battle().handleCommand(kCommandGo);
    EXPECT_EQ(screen.infoWindow(), nullptr) << "the orders phase ends";
}

}  // namespace
}  // namespace screentest
