/*
 * Checks the raw byte blocks of the unit tables and returns a list of problems, each naming a
 * table, row and field. The block sizes are tested first and end the run if they are wrong,
 * because later checks read certain rows by fixed number without asking whether they exist. After
 * that, rows are copied out as typed structs and tested table by table. Failures are appended to
 * one shared list, so a bad value does not hide the ones after it. Links between tables, such as
 * weapon rows and formation elements, are followed within the same blocks.
 */
#include "units/UnitTableCheck.h"

#include <cstring>

#include "units/UnitTypes.h"

namespace {

constexpr int kCountries = 19;
constexpr int kFirstAxisCountry = 6;
constexpr int kLastAxisCountry = 11;
constexpr int kFirstGermanVehicleRow = 132;
constexpr int kLastGermanVehicleRow = 221;
constexpr int kMaxAlliedCrew = 7;
constexpr int kMaxAxisCrew = 8;
constexpr int kModelIds = 99;
constexpr int kGunModels = 23;
constexpr int kMaxMen = 15;
constexpr int kMaxMgLoad = 127;
constexpr int kMaxRiderPictures = 11;
constexpr int kMaxGunPictures = 17;
constexpr int kFigureKinds = 10;
constexpr int kSmallArmKinds = 12;
constexpr int kTestVehicleRow = 226;
constexpr int kFirstGenericVehicleRow = 222;
constexpr int kCrewTemplateRow = 242;
// These weapon rows may exist in the table, but weaponIndex refuses any vehicle or infantry row
// that refers to them.
constexpr int kPenetratesAllRows[] = {97, 99};

/// The crew runs: first row, length (a crew of n men is row first + n - 1).
struct CrewRun {
    int first;
    int length;
};
// The runs cover rows 40-46, 105-111 and 204-211. A crew of three in the first run is row 40 + 3 -
// 1 = 42.
constexpr CrewRun kCrewRuns[] = {{40, 7}, {105, 7}, {204, 8}};

// Copies the row out because a byte block promises no alignment for Row. The index must already be
// in range, and Row must be trivially copyable. The offset uses sizeof(Row) while rows() divides
// by the rowSize of the table spec, so the two sizes have to agree.
template <typename Row>
Row rowAt(std::span<const uint8_t> block, int index) {
    Row row;
    std::memcpy(&row, block.data() + static_cast<size_t>(index) * sizeof(Row), sizeof(Row));
    return row;
}

// The search stops after width bytes, so a field without a zero is reported instead of being read
// past its end.
bool terminated(const char* text, size_t width) {
    return std::memchr(text, 0, width) != nullptr;
}

// Splits the number into year and month: 4409 becomes 44 and 9 and passes, while 4413 fails on
// month 13. Accepted values run from 3901 to 4912.
bool validDate(int yymm) {
    int year = yymm / 100;
    int month = yymm % 100;
    return year >= 39 && year <= 49 && month >= 1 && month <= 12;
}

// Holds the blocks by reference, so they must outlive the checker. One object serves one run,
// since run() moves the problem list out.
class Checker {
public:
    explicit Checker(const UnitTableBlocks& blocks) : blocks_(blocks) {}

    std::vector<UnitTableProblem> run() {
        // With a wrong size only the size problems are returned; row checks on such a block would
        // report noise or read beyond it.
        if (!checkSizes()) {
            return std::move(problems_);
        }
        checkVehicles();
        checkInfantry();
        checkWeapons();
        checkSmallArms();
        checkRiderLayouts();
        checkGunPictureSets();
        checkFormations();
        return std::move(problems_);
    }

private:
    // The division drops a partial last row, which checkSizes has already refused by the time the
    // row checks call this.
    int rows(UnitTable t) const {
        return static_cast<int>(blocks_.tables[static_cast<int>(t)].size() / tableSpec(t).rowSize);
    }
    std::span<const uint8_t> block(UnitTable t) const { return blocks_.tables[static_cast<int>(t)]; }
    /// Calls check(row, index) for every row of table t, each read as a Row.
    template <class Row, class Check>
    void forEachRow(UnitTable t, Check check) {
        for (int r = 0; r < rows(t); ++r) {
            check(rowAt<Row>(block(t), r), r);
        }
    }
    /// As forEachRow for a table of named rows: both names must be text, and only the rows with a long
    /// name are checked further.
    template <class Row, class Check>
    void forEachNamedRow(UnitTable t, Check check) {
        forEachRow<Row>(t, [&](const Row& row, int r) {
            text(row.longName, sizeof row.longName, t, r, "longName");
            text(row.shortName, sizeof row.shortName, t, r, "shortName");
            // An empty long name marks an unused row, whose other fields may hold anything. Rows
            // that must exist therefore need a separate check by number.
            if (row.longName[0] != 0) {
                check(row, r);
            }
        });
    }

    void fail(UnitTable t, int row, const char* field, std::string message) {
        problems_.push_back({t, row, field, std::move(message)});
    }
    void require(bool ok, UnitTable t, int row, const char* field, const char* message) {
        if (!ok) {
            fail(t, row, field, message);
        }
    }
    // Both ends are allowed. The parameters are long so that the different integer fields can
    // share this one test and its message.
    void range(long value, long low, long high, UnitTable t, int row, const char* field) {
        if (value < low || value > high) {
            fail(t, row, field,
                 std::to_string(value) + " is outside " + std::to_string(low) + "-" + std::to_string(high));
        }
    }
    void text(const char* value, size_t width, UnitTable t, int row, const char* field) {
        require(terminated(value, width), t, row, field, "text fills its field without a terminating zero");
    }

    // Looks at every table before returning, so one run lists all the wrong sizes. Row -1 and an
    // empty field mean that the problem concerns the whole table. The loop relies on the enum
    // values of UnitTable matching the positions in blocks_.tables.
    bool checkSizes() {
        bool ok = true;
        for (int i = 0; i < kUnitTableCount; ++i) {
            const TableSpec& spec = tableSpec(static_cast<UnitTable>(i));
            size_t size = blocks_.tables[i].size();
            if (size % spec.rowSize != 0) {
                fail(spec.table, -1, "", std::to_string(size) + " bytes are not a whole number of rows");
                ok = false;
            } else if (size / spec.rowSize < static_cast<size_t>(spec.requiredRows)) {
                fail(spec.table, -1, "",
                     std::to_string(size / spec.rowSize) + " rows, the game needs " +
                         std::to_string(spec.requiredRows));
                ok = false;
            }
        }
        return ok;
    }

    // Checks a reference from a vehicle or infantry row into the weapon table. kNoWeapon is a
    // valid answer and leaves first, as its row is empty on purpose and would otherwise be
    // reported below.
    void weaponIndex(int32_t index, UnitTable t, int row, const char* field) {
        if (index == kNoWeapon) {
            return;
        }
        if (index < 0 || index >= rows(UnitTable::Weapon)) {
            fail(t, row, field, "weapon row " + std::to_string(index) + " does not exist");
            // Must return here: the next test reads the weapon row, and a bad index would reach
            // outside the block.
            return;
        }
        if (rowAt<WeaponType>(block(UnitTable::Weapon), index).weaponClass == kWeaponNone) {
            fail(t, row, field, "weapon row " + std::to_string(index) + " is empty");
        }
        for (int endless : kPenetratesAllRows) {
            require(index != endless, t, row, field, "a weapon that penetrates everything cannot be carried");
        }
    }

    void countries(int count, const int32_t* list, int capacity, UnitTable t, int row) {
        range(count, 0, capacity, t, row, "countryCount");
        // The loop is limited by capacity as well as count, because range only reports a wrong
        // count and does not stop the check. A count of 9 in a list of four is reported, and just
        // four entries are read.
        for (int i = 0; i < count && i < capacity; ++i) {
            range(list[i], 0, kCountries - 1, t, row, "countries");
        }
    }

    void dates(int first, int last, UnitTable t, int row) {
        require(validDate(first), t, row, "firstDate", "not a YYMM date");
        require(validDate(last), t, row, "lastDate", "not a YYMM date");
        // Plain integer comparison puts YYMM numbers in time order because the year comes first:
        // 4312 is below 4401. Equal dates are allowed.
        require(first <= last, t, row, "lastDate", "comes before firstDate");
    }

    // kNoSmallArms itself is accepted here as the code for no machine gun, whereas the infantry
    // slot weapons must stay below it.
    void mgCode(int32_t code, int row, const char* field) {
        range(code, 0, kNoSmallArms, UnitTable::Vehicle, row, field);
    }

    void checkVehicles() {
        const UnitTable t = UnitTable::Vehicle;
        forEachNamedRow<VehicleType>(t, [&](const VehicleType& v, int r) {
            countries(v.countryCount, v.countries, 4, t, r);
            // The crew limit depends on the side: 8 for an Axis row, 7 otherwise. The country list
            // goes in as read, even if countries() has just reported it.
            int maxCrew = isAxisVehicleRow(r, v.countryCount, v.countries) ? kMaxAxisCrew : kMaxAlliedCrew;
            range(v.crewCount, 1, maxCrew, t, r, "crewCount");
            range(v.mainGunRounds, 0, kMostRoundsOfAKind, t, r, "mainGunRounds");
            require(v.weight > 0, t, r, "weight", "must be above 0");
            require(v.silhouette > 0.0f, t, r, "silhouette", "must be above 0");
            range(v.modelId, 0, kModelIds - 1, t, r, "modelId");
            range(v.labelKind, 0, 39, t, r, "labelKind");
            range(v.typeKind, 0, 23, t, r, "typeKind");
            range(v.lengthClass, 0, 2, t, r, "lengthClass");
            range(v.barrelClass, 0, 2, t, r, "barrelClass");
            range(v.mobility, 0, 5, t, r, "mobility");
            range(v.turretTraverse, 0, 5, t, r, "turretTraverse");
            range(v.armorQuality, 0, 3, t, r, "armorQuality");
            range(v.skirts, 0, 7, t, r, "skirts");
            range(v.specialDevice, 0, 3, t, r, "specialDevice");
            range(v.passengerCapacity, 0, 2, t, r, "passengerCapacity");
            range(v.ammoVariant, 0, 2, t, r, "ammoVariant");
            weaponIndex(v.mainWeapon, t, r, "mainWeapon");
            mgCode(v.bowMg, r, "bowMg");
            mgCode(v.coaxialMg, r, "coaxialMg");
            mgCode(v.flexibleMg, r, "flexibleMg");
            // An mgLoads byte can hold up to 255, so this catches 128 to 255.
            for (uint8_t load : v.mgLoads) {
                range(load, 0, kMaxMgLoad, t, r, "mgLoads");
            }
            dates(v.firstDate, v.lastDate, t, r);
        });
        checkFixedVehicleRows();
    }

    void checkFixedVehicleRows() {
        const UnitTable t = UnitTable::Vehicle;
        // Rows 222 to 226 are read directly, not through forEachNamedRow, which would pass over a
        // row with no name and so miss that it is absent. No countries and zero purchase weights
        // are both demanded, to keep these rows out of what can be offered or bought.
        for (int r = kFirstGenericVehicleRow; r <= kTestVehicleRow; ++r) {
            VehicleType v = rowAt<VehicleType>(block(t), r);
            require(v.longName[0] != 0, t, r, "longName", "this row is read by index and must be present");
            require(v.countryCount == 0, t, r, "countryCount", "this row must never be offered");
            require(v.purchaseWeights[0] == 0 && v.purchaseWeights[1] == 0, t, r, "purchaseWeights",
                    "this row must never be bought");
        }
        VehicleType test = rowAt<VehicleType>(block(t), kTestVehicleRow);
        require(test.hasHardnessTable == 0, t, kTestVehicleRow, "hasHardnessTable", "the test row has none");
        require(test.armorQuality == 0, t, kTestVehicleRow, "armorQuality", "the test row has quality 0");
        // Only row 222, the first of the group, has to be the pillbox; the others may have any
        // mobility accepted by checkVehicles.
        require(rowAt<VehicleType>(block(t), kFirstGenericVehicleRow).mobility == kMobilityPillbox, t,
                kFirstGenericVehicleRow, "mobility", "the first generic row is the pillbox");
    }

    void checkInfantry() {
        const UnitTable t = UnitTable::Infantry;
        forEachNamedRow<InfantryType>(t, [&](const InfantryType& u, int r) {
            range(u.men, 1, kMaxMen, t, r, "men");
            range(u.mainWeaponRounds, 0, kMostRoundsOfAKind, t, r, "mainWeaponRounds");
            weaponIndex(u.mainWeapon, t, r, "mainWeapon");
            range(u.weaponVariant, 0, 2, t, r, "weaponVariant");
            range(u.slotCount, 0, 4, t, r, "slotCount");
            // Only slots in use are checked, and never more than the four that exist, even when
            // slotCount was reported as too large.
            for (int s = 0; s < u.slotCount && s < 4; ++s) {
                range(u.slotWeapons[s], 0, kNoSmallArms - 1, t, r, "slotWeapons");
                range(u.slotCarriers[s], 0, kMaxMen, t, r, "slotCarriers");
            }
            // Unlike weapons and carriers, the kinds are checked in all slots, so an unused slot
            // needs a valid kind too.
            for (int32_t kind : u.slotKinds) {
                range(kind, 0, kSmallArmKinds - 1, t, r, "slotKinds");
            }
            range(u.headquartersLevel, 0, 9, t, r, "headquartersLevel");
            // Seconds between volleys (9999: from the main weapon); 0 would fire every tick.
            require(u.rateOfFire > 0, t, r, "rateOfFire", "must be above 0");
            range(u.speedClass, 0, 4, t, r, "speedClass");
            range(u.transportClass, 0, 10, t, r, "transportClass");
            countries(u.countryCount, u.countries, 5, t, r);
            dates(u.firstDate, u.lastDate, t, r);
        });
        // Comes after the general pass because crew rows carry stricter rules, and because a
        // missing crew row would have been skipped there without a report.
        checkCrewRows();
    }

    void checkCrewRows() {
        const UnitTable t = UnitTable::Infantry;
        for (const CrewRun& run : kCrewRuns) {
            for (int n = 1; n <= run.length; ++n) {
                // The row number and the crew size are tied together: in the run starting at 105,
                // n = 4 gives row 108, which must hold exactly 4 men. Inserting or moving infantry
                // rows breaks this link.
                int r = run.first + n - 1;
                InfantryType u = rowAt<InfantryType>(block(t), r);
                require(u.longName[0] != 0, t, r, "longName", "crew rows must be present");
                require(u.men == n, t, r, "men", "a crew row holds as many men as its place in its run");
                require(u.squad == 0, t, r, "squad", "a crew is not a squad");
                require(u.mainWeapon == kNoWeapon, t, r, "mainWeapon", "a crew serves no weapon");
                require(u.countryCount == 0, t, r, "countryCount", "crews are never offered");
            }
        }
        InfantryType crew = rowAt<InfantryType>(block(t), kCrewTemplateRow);
        require(crew.longName[0] != 0, t, kCrewTemplateRow, "longName", "the crew template must be present");
        require(crew.men == 1, t, kCrewTemplateRow, "men", "the crew template is one figure");
        require(crew.squad == 0, t, kCrewTemplateRow, "squad", "the crew template is not a squad");
        // Kinds 7 and 8 pass the general range of 0 to 11, but are refused in the first slot of
        // the template row.
        require(crew.slotKinds[0] != 7 && crew.slotKinds[0] != 8, t, kCrewTemplateRow, "slotKinds",
                "the crew template serves no weapon");
    }

    // Tests one kind of round that the weapon can be issued; kind is the index into the
    // per-ammunition arrays. The comparisons are written as not above zero so that a NaN fails
    // along with 0 and negative numbers.
    void ammunition(const WeaponType& w, int kind, int r, const char* what) {
        const UnitTable t = UnitTable::Weapon;
        if (!(w.shellWeight[kind] > 0.0f)) {
            fail(t, r, "shellWeight", std::string(what) + " can be issued but weighs nothing");
        }
        if (!(w.muzzleVelocity[kind] > 0.0f)) {
            fail(t, r, "muzzleVelocity", std::string(what) + " can be issued but has no velocity");
        }
    }

    void checkWeapons() {
        const UnitTable t = UnitTable::Weapon;
        forEachRow<WeaponType>(t, [&](const WeaponType& w, int r) {
            range(w.weaponClass, 0, 8, t, r, "weaponClass");
            range(w.gunModel, 0, kNoGunModel, t, r, "gunModel");
            // Models are numbered 0 to 22. The value 23 is refused on its own, since the range
            // above extends to the marker kNoGunModel.
            require(w.gunModel != kGunModels, t, r, "gunModel", "23 is not a gun model");
            // An empty weapon row stops here, so its calibre, ranges and ammunition may stay zero.
            if (w.weaponClass == kWeaponNone) {
                return;
            }
            require(w.calibre > 0.0f, t, r, "calibre", "must be above 0");
            require(w.minimumRange < w.maximumRange, t, r, "minimumRange", "must lie below maximumRange");
            range(w.antiArmorRound, 0, 5, t, r, "antiArmorRound");
            bool anyHe = false;
            // A weapon with this flag counts as issuing armour-piercing rounds even if apShare is
            // 0 in all its variants, so the weight and velocity of those rounds are checked as
            // well.
            bool anyAp = (w.flags & kWeaponNoHeBefore4409) != 0;
            bool anyTungsten = false;
            bool anySmoke = false;
            for (const WeaponVariant& variant : w.variants) {
                // One variant is enough to make a kind of round count as issued. An apShare of 100
                // leaves no HE and 0 leaves no AP, while 40 calls for the data of both.
                anyHe |= variant.apShare < 100;
                anyAp |= variant.apShare > 0;
                anyTungsten |= variant.tungstenClass > 0;
                anySmoke |= variant.smokeShare > 0;
            }
            // Flamethrowers and sniper rifles must have no AP or tungsten share. If they do, that
            // is reported once, and the round data for it is not examined further.
            bool armourPiercing = w.weaponClass != kWeaponFlamethrower && w.weaponClass != kWeaponSniperRifle;
            if (!armourPiercing) {
                require(!anyAp && !anyTungsten, t, r, "apShare", "this class has no armour-piercing rounds");
            }
            if (anyHe) {
                ammunition(w, kAmmoHe, r, "HE");
            }
            if (anyAp && armourPiercing) {
                // antiArmorRound 5 switches the check from AP to hollow charge data, which also
                // needs a penetration value of its own.
                bool hollow = w.antiArmorRound == 5;
                ammunition(w, hollow ? kAmmoHollowCharge : kAmmoAp, r, hollow ? "hollow charge" : "AP");
                if (hollow) {
                    require(w.hollowChargePenetration > 0.0f, t, r, "hollowChargePenetration",
                            "hollow charge can be issued but penetrates nothing");
                }
            }
            if (anyTungsten && armourPiercing) {
                ammunition(w, kAmmoTungsten, r, "tungsten");
            }
            if (anySmoke) {
                ammunition(w, kAmmoSmoke, r, "smoke");
            }
        });
        // weaponIndex accepts kNoWeapon without looking at the row, so the row is checked here: if
        // it held a real weapon, units marked as having none would point to it.
        WeaponType none = rowAt<WeaponType>(block(t), kNoWeapon);
        require(none.weaponClass == kWeaponNone, t, kNoWeapon, "weaponClass", "row 104 means no weapon");
    }

    void checkSmallArms() {
        const UnitTable t = UnitTable::SmallArms;
        forEachRow<SmallArmsType>(t, [&](const SmallArmsType& s, int r) {
            text(s.name, sizeof s.name, t, r, "name");
            range(s.moveClass, 0, 3, t, r, "moveClass");
            // A range of 0 is allowed here, unlike the calibre of a weapon.
            require(s.maximumRange >= 0, t, r, "maximumRange", "must not be negative");
        });
    }

    void checkRiderLayouts() {
        const UnitTable t = UnitTable::RiderLayout;
        forEachRow<RiderLayout>(t, [&](const RiderLayout& l, int r) {
            range(l.figureCount, 0, 2, t, r, "figureCount");
            // All figure kinds are checked whatever figureCount says, so unused entries must hold
            // valid kinds too.
            for (int32_t kind : l.figureKinds) {
                range(kind, 0, kFigureKinds - 1, t, r, "figureKinds");
            }
            range(l.morePictureCount, 0, kMaxRiderPictures, t, r, "morePictureCount");
        });
    }

    void checkGunPictureSets() {
        const UnitTable t = UnitTable::GunPictureSet;
        forEachRow<GunPictureSet>(t, [&](const GunPictureSet& set, int r) {
            range(set.pictureCount, 0, kMaxGunPictures, t, r, "pictureCount");
        });
    }

    // Tells whether an element points to a row that is in use. The index is tested before the row
    // is read, and each table has its own mark of use: a long name for infantry and vehicles, the
    // present field for formations. An unknown kind counts as absent.
    bool elementRowPresent(const FormationElement& e) const {
        switch (e.kind) {
            case kElementInfantry:
                return e.typeIndex >= 0 && e.typeIndex < rows(UnitTable::Infantry) &&
                       rowAt<InfantryType>(block(UnitTable::Infantry), e.typeIndex).longName[0] != 0;
            case kElementVehicle:
                return e.typeIndex >= 0 && e.typeIndex < rows(UnitTable::Vehicle) &&
                       rowAt<VehicleType>(block(UnitTable::Vehicle), e.typeIndex).longName[0] != 0;
            case kElementFormation:
                return e.typeIndex >= 0 && e.typeIndex < rows(UnitTable::Formation) &&
                       rowAt<FormationType>(block(UnitTable::Formation), e.typeIndex).present != 0;
            default:
                return false;
        }
    }

    void checkFormations() {
        const UnitTable t = UnitTable::Formation;
        // Stays true only while every element of every present formation resolves. The cycle walk
        // uses typeIndex directly as an index, so a single bad reference must keep it from
        // starting.
        bool elementsValid = true;
        forEachRow<FormationType>(t, [&](const FormationType& f, int r) {
            text(f.name, sizeof f.name, t, r, "name");
            if (f.present == 0) {
                return;
            }
            countries(f.countryCount, f.countries, 5, t, r);
            dates(f.firstDate, f.lastDate, t, r);
            range(f.elementCount, 0, 8, t, r, "elementCount");
            // Limited to the eight elements that a formation holds, even if elementCount was
            // reported as too large.
            for (int e = 0; e < f.elementCount && e < 8; ++e) {
                const FormationElement& element = f.elements[e];
                if (!elementRowPresent(element)) {
                    fail(t, r, "elements",
                         "element " + std::to_string(e) + " names no existing row (kind " +
                             std::to_string(element.kind) + ", row " + std::to_string(element.typeIndex) +
                             ")");
                    elementsValid = false;
                }
                require(element.count > 0, t, r, "elements", "an element holds at least one unit");
            }
        });
        if (elementsValid) {
            checkFormationCycles();
        }
    }

    // Depth-first walk over formation references; a formation met again on the current path is a cycle,
    // which would make the purchase expand forever.
    void checkFormationCycles() {
        const int count = rows(UnitTable::Formation);
        std::vector<uint8_t> state(static_cast<size_t>(count), 0);  // 0 new, 1 on the path, 2 done
        for (int r = 0; r < count; ++r) {
            // Starting from each new row also reaches formations that no other one contains. The
            // first cycle ends the walk, so it is reported once, under the row where the walk
            // began, which need not be part of the cycle itself.
            if (state[r] == 0 && visit(r, state)) {
                fail(UnitTable::Formation, r, "elements", "formations contain each other in a cycle");
                return;
            }
        }
    }

    // Returns true when a cycle can be reached from r. If A holds B and B holds A, then A is still
    // in state 1 when B looks at it, and the answer is true. If A merely holds B twice, B is in
    // state 2 the second time and is passed over. Each formation is entered at most once, which
    // also limits the depth of the recursion.
    bool visit(int r, std::vector<uint8_t>& state) {
        state[r] = 1;
        FormationType f = rowAt<FormationType>(block(UnitTable::Formation), r);
        // A formation that is not present has no elements to follow and goes straight to done.
        for (int e = 0; f.present != 0 && e < f.elementCount && e < 8; ++e) {
            if (f.elements[e].kind != kElementFormation) {
                continue;
            }
            int next = f.elements[e].typeIndex;
            if (state[next] == 1 || (state[next] == 0 && visit(next, state))) {
                return true;
            }
        }
        // Set only after all elements are finished. Marking it earlier would hide a path that
        // leads back to this formation.
        state[r] = 2;
        return false;
    }

    const UnitTableBlocks& blocks_;
    std::vector<UnitTableProblem> problems_;
};

}  // namespace

// Without a country list the row number decides, and rows 132 to 221 count as Axis. With a list,
// every country in it must lie between 6 and 11: 7 and 9 give true, 7 and 3 give false. At most
// four entries are read.
bool isAxisVehicleRow(int row, int countryCount, const int32_t* countries) {
    if (countryCount == 0) {
        return row >= kFirstGermanVehicleRow && row <= kLastGermanVehicleRow;
    }
    for (int i = 0; i < countryCount && i < 4; ++i) {
        if (countries[i] < kFirstAxisCountry || countries[i] > kLastAxisCountry) {
            return false;
        }
    }
    return true;
}

// The checker exists only for this call, so the reference it keeps to blocks does not outlast the
// argument.
std::vector<UnitTableProblem> checkUnitTables(const UnitTableBlocks& blocks) {
    return Checker(blocks).run();
}

// Builds one line from the parts that apply. A problem in row 42 reads like: table name, row 42,
// men: 0 is outside 1-15. For a whole table, with row -1 and no field, only the name and the
// message remain.
std::string describeProblem(const UnitTableProblem& problem) {
    std::string text = tableSpec(problem.table).name;
    if (problem.row >= 0) {
        text += " row " + std::to_string(problem.row);
    }
    if (!problem.field.empty()) {
        text += ", " + problem.field;
    }
    return text + ": " + problem.message;
}
