#pragma once

// Row layouts of the seven unit type tables. The game, the packing tool, its checks and its dump all read
// rows through these structs, so each offset exists here only. Rows are stored exactly as the machine
// keeps them (little-endian multi-byte fields), so a row is used in place without conversion.

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "unit rows are stored little-endian");

/// Index values that mean "nothing here".
inline constexpr int32_t kNoWeapon = 104;
inline constexpr int32_t kNoSmallArms = 32;
inline constexpr int32_t kNoGunModel = 24;

/// A unit counts its rounds of each ammunition kind in one byte, so a weapon carries at most this many.
inline constexpr int32_t kMostRoundsOfAKind = 255;

/// The number of rows the code indexes directly in each table.
inline constexpr int kVehicleTypeRows = 227;
inline constexpr int kInfantryTypeRows = 243;
inline constexpr int kWeaponTypeRows = 105;
inline constexpr int kSmallArmsTypeRows = 32;
inline constexpr int kRiderLayoutRows = 99;
inline constexpr int kGunPictureSetRows = 23;
inline constexpr int kFormationTypeRows = 128;

/// Vehicle flag bits (`VehicleType::flags`).
enum VehicleFlag : uint16_t {
    kVehicleBurnsEasily = 0x1,
    kVehicleShotTrap = 0x2,
    kVehiclePartialStabilizer = 0x4,
    kVehicleFullStabilizer = 0x8,
    kVehiclePenetrationEmptiesPool2 = 0x10,
    kVehicleSlowRateOfFire = 0x20,
    kVehicleFlexibleMgForward = 0x80,
    kVehicleRearDriver = 0x100,
    kVehicleDiesel = 0x200,
    kVehicleSoftSkinned = 0x400,
    kVehicleSlowCrew = 0x800,
    kVehicleSecondRunningGear = 0x1000,
    kVehicleKeepsCountry = 0x2000,
};

/// Mobility classes (`VehicleType::mobility`).
enum VehicleMobility : int32_t {
    kMobilityWheeled = 0,
    kMobilityWheeledCrossCountry = 1,
    kMobilityHalfTrack = 2,
    kMobilityTracked = 3,
    kMobilityAssaultBoat = 4,
    kMobilityPillbox = 5,
};

/// Weapon classes (`WeaponType::weaponClass`); also the fire kind of a shot.
enum WeaponClass : int32_t {
    kWeaponNone = 0,
    kWeaponRocketLauncher = 1,
    kWeaponGun = 2,
    kWeaponSalvoGun = 3,
    kWeaponMortar = 4,
    kWeaponSpotterArtillery = 5,
    kWeaponFlamethrower = 6,
    kWeaponSniperRifle = 7,
    kWeaponWideSpread = 8,
};

/// Ammunition kinds: index into the per-kind arrays of `WeaponType`.
enum AmmoKind : int {
    kAmmoHe = 0,
    kAmmoAp = 1,
    kAmmoTungsten = 2,
    kAmmoHollowCharge = 3,
    kAmmoSmoke = 4,
    kAmmoKinds = 5,
};

/// Armour entries are indexed 3 x facing + part.
inline constexpr int kArmorFacings = 3;
inline constexpr int kArmorParts = 3;
inline constexpr int armorIndex(int facing, int part) {
    return kArmorParts * facing + part;
}

/// One plate of a vehicle's armour.
struct ArmorPlate {
    int16_t thickness;  ///< mm
    int16_t slope;      ///< degrees from the vertical; negative leans the other way
};
static_assert(sizeof(ArmorPlate) == 4);

struct VehicleType {
    char longName[35];          ///< empty: no vehicle in this row
    char shortName[19];         ///< shown on the contact label
    int16_t weight;             ///< tons
    uint8_t crewCount;          ///< men aboard; picks the bail-out crew row
    uint8_t labelKind;          ///< recognition class 0-39
    uint8_t lengthClass;        ///< 0-2: extra length beyond the generic half-length
    uint8_t barrelClass;        ///< 0-2: barrel length of the generic model
    int32_t optionalModelPart;  ///< switches an optional part of the detailed model
    int32_t typeKind;           ///< 0-23, "Heavy Tank" .. "Pillbox"
    int32_t mainWeapon;         ///< `WeaponType` row, kNoWeapon for none
    int8_t ammoVariant;         ///< 0-2: which per-variant ammunition entry of the main weapon
    uint8_t flamethrower;       ///< the vehicle is a flamethrower
    int16_t mainGunRounds;      ///< rounds carried for the main weapon
    uint8_t spare76[4];
    int32_t turretTraverse;  ///< 0-4 very slow .. very fast; 5 fixed superstructure
    int16_t traverseLeft;    ///< degrees; negative: the gun faces the rear
    int16_t traverseRight;   ///< degrees
    int32_t bowMg;           ///< small-arms code, kNoSmallArms for none
    int32_t coaxialMg;       ///< small-arms code
    int8_t coaxialMgCount;
    uint8_t coaxialWithMainGun;  ///< the coaxial gun may fire while the main gun is engaged
    uint8_t flexibleMgRemote;    ///< the flexible gun is worked from inside
    uint8_t spare99;
    int32_t flexibleMg;  ///< small-arms code
    int8_t flexibleMgCount;
    uint8_t mgLoads[3];  ///< full loads of machine-gun pools 0, 1, 2
    uint8_t spare108[2];
    int16_t topSpeed;     ///< mph
    int32_t mobility;     ///< `VehicleMobility`
    int16_t enginePower;  ///< hp
    uint8_t spare118[2];
    float groundPressure;    ///< psi; 0 = not shown
    uint8_t hasTurretArmor;  ///< the turret rows of `armor` apply
    uint8_t spare125[3];
    int32_t armorQuality;    ///< 0-3: 100, 95, 90, 85 % of the thickness
    ArmorPlate armor[9];     ///< armorIndex(facing, part)
    int16_t topArmorTurret;  ///< 0: open turret
    int16_t topArmorHull;
    uint8_t hasHardnessTable;  ///< `armorHardness` holds values for this row
    uint8_t pad173;
    int16_t armorHardness[9];  ///< |value| = hardness; negative = face-hardened
    int32_t skirts;            ///< 0 none, 1-7 skirt kinds
    uint8_t roundedFront;      ///< frontal hits may meet a curved face
    uint8_t spare197[3];
    int32_t transportClass;     ///< the heaviest infantry transport class it carries; 0 none
    uint8_t passengerCapacity;  ///< 0 none, 1 team, 2 squad
    uint8_t passengersProtected;
    uint8_t spare206[2];
    float silhouette;  ///< relative size as a target
    uint16_t flags;    ///< `VehicleFlag` bits
    uint8_t spare214[2];
    int32_t specialDevice;  ///< 0 none, 1 smoke discharger, 2 smoke mortar, 3 close-defence weapon
    uint8_t countryCount;   ///< 0-4; 0: never offered
    uint8_t pad221[3];
    int32_t countries[4];  ///< 0-18
    int16_t firstDate;     ///< YYMM
    int16_t lastDate;      ///< YYMM
    uint8_t armored;       ///< counts as an armoured vehicle
    uint8_t pad245[3];
    int32_t purchaseWeights[2];  ///< automatic purchase: attacker, other side
    int32_t modelId;             ///< 0-98; also the `RiderLayout` row
};

struct InfantryType {
    char longName[32];
    char shortName[18];
    uint8_t squad;             ///< set for squads, clear for teams and headquarters
    uint8_t demolition;        ///< non-zero: carries demolition charges
    int8_t headquartersLevel;  ///< 0 none, 1 platoon, higher above
    uint8_t spare53;
    int16_t men;                  ///< 1-15
    int32_t mainWeapon;           ///< `WeaponType` row, kNoWeapon for none
    int8_t weaponVariant;         ///< 0-2
    uint8_t weaponsFollowLosses;  ///< weapon counts fall with the men
    int16_t slotCount;            ///< 0-4 small-arms slots
    int32_t flagWord;             ///< bit 0 tires fast running; bit 1 quick gun set-up
    int32_t slotWeapons[4];       ///< `SmallArmsType` code per slot
    int16_t slotCarriers[4];      ///< men carrying each slot's weapon
    int32_t slotKinds[3];         ///< small-arm kind drawn by man i (0-11)
    int16_t rateOfFire;           ///< rounds per minute; 9999: from the main weapon
    int16_t mainWeaponRounds;     ///< full ammunition of the main weapon
    int32_t speedClass;           ///< 0 immobile .. 4 fast
    int32_t transportClass;       ///< 0-10; 9 and up cannot embark in battle
    uint8_t countryCount;         ///< 0-5
    uint8_t pad117[3];
    int32_t countries[5];
    int16_t firstDate;
    int16_t lastDate;
    int32_t purchaseWeights[2];
    uint8_t spare152[4];
};

/// One per-variant ammunition entry of a weapon.
struct WeaponVariant {
    uint8_t apShare;     ///< % of AP rounds; 100 or more: no HE
    uint8_t smokeShare;  ///< % of smoke rounds
    uint8_t spare[2];
    int32_t tungstenClass;  ///< tungsten availability
};
static_assert(sizeof(WeaponVariant) == 8);

struct WeaponType {
    int32_t weaponClass;            ///< `WeaponClass`
    float calibre;                  ///< mm; the flame value for flamethrowers
    float shellWeight[5];           ///< pounds per `AmmoKind` (the formulas take pounds); 0: none
    float muzzleVelocity[5];        ///< m/s per `AmmoKind`
    float hollowChargePenetration;  ///< mm
    float explosiveFraction;
    int32_t antiArmorRound;  ///< 5: the anti-armour round is hollow charge
    uint8_t subCalibreCore;
    int8_t aaBarrels;   ///< barrels fired together at aircraft; 0 cannot
    uint8_t sizeByte;   ///< large weapon (harder to hide)
    uint8_t mountByte;  ///< 0-2 mounting kind
    WeaponVariant variants[3];
    int16_t spottingClass;  ///< spotter response time class
    int16_t artilleryKind;  ///< 1 air burst, 3 rocket salvo
    uint16_t flags;         ///< `WeaponFlag` bits
    uint8_t spare94[2];
    float minimumRange;    ///< m
    float maximumRange;    ///< m; 8000 and more: unlimited
    uint16_t reportSound;  ///< WAV number; 0 silent
    uint8_t grade;         ///< 1: point value x 1.04
    uint8_t spare107;
    int32_t gunModel;  ///< 0-22, kNoGunModel for none
    float modelScale;
};

/// Weapon flag bits (`WeaponType::flags`).
enum WeaponFlag : uint16_t {
    kWeaponSlow = 1,
    kWeaponNoHeBefore4409 = 2,
    kWeaponRocketLook = 4,
    kWeaponRoughAim = 8,
    kWeaponNotTowed = 16,
    kWeaponBigKnockOut = 32,
    kWeaponCountsAsRocket = 64,
};

/// Range points of `SmallArmsType::firepower`, in metres.
inline constexpr int kFirepowerPoints = 11;

struct SmallArmsType {
    char name[26];
    int16_t rate;                       ///< weight of the gunfire-sound draw
    float firepower[kFirepowerPoints];  ///< at 40, 100, 175, 250, 375, 500, 650, 850, 1200, 1800, 2500 m
    int16_t maximumRange;               ///< m
    uint8_t antiAircraft;
    uint8_t spare75;
    int32_t moveClass;  ///< 0 cannot fire moving; 1 half; 2 three quarters; 3 full
    uint8_t spare80[4];
};

/// Where one hatch figure stands.
struct FigurePlace {
    float x, y, z;  ///< figure units (x 0.04)
    float heading;
    float turretPivotY;
};
static_assert(sizeof(FigurePlace) == 20);

struct RiderLayout {
    int16_t engineSound;  ///< WAV number
    int8_t figureCount;   ///< 0-2 hatch figures
    uint8_t pad3;
    int32_t figureKinds[2];  ///< 0-9
    FigurePlace figurePlaces[2];
    float riderOffsets[3];     ///< rider places; the third along y for a towed gun
    int16_t pictures[5];       ///< textures of part slots 1-5; 0 none
    int16_t morePictureCount;  ///< 0-11
    int16_t morePictures[11];  ///< textures of slots 6-16
    uint8_t spare98[2];
};

struct GunPictureSet {
    float crewOffset[3];   ///< x, y, z of the crew against the gun
    int16_t pictureCount;  ///< 0-17
    int16_t pictures[17];  ///< 0 or below: none
};

/// Element kinds of a formation.
enum FormationElementKind : int32_t {
    kElementInfantry = 0,
    kElementVehicle = 1,
    kElementFormation = 4,
};

struct FormationElement {
    int32_t kind;  ///< `FormationElementKind`
    uint8_t count;
    uint8_t pad;
    int16_t typeIndex;
};
static_assert(sizeof(FormationElement) == 8);

struct FormationType {
    uint8_t present;  ///< 0: no formation in this row
    char name[39];
    uint8_t countryCount;  ///< 0-5
    uint8_t pad41[3];
    int32_t countries[5];
    uint8_t elementCount;  ///< 0-8
    uint8_t pad65[3];
    FormationElement elements[8];
    int16_t firstDate;
    int16_t lastDate;
    int32_t purchaseWeights[2];
};

#define VELMORA_ROW_AT(row, field, at) static_assert(offsetof(row, field) == (at), #row "::" #field)

static_assert(sizeof(VehicleType) == 260);
VELMORA_ROW_AT(VehicleType, shortName, 35);
VELMORA_ROW_AT(VehicleType, weight, 54);
VELMORA_ROW_AT(VehicleType, crewCount, 56);
VELMORA_ROW_AT(VehicleType, optionalModelPart, 60);
VELMORA_ROW_AT(VehicleType, typeKind, 64);
VELMORA_ROW_AT(VehicleType, mainWeapon, 68);
VELMORA_ROW_AT(VehicleType, mainGunRounds, 74);
VELMORA_ROW_AT(VehicleType, turretTraverse, 80);
VELMORA_ROW_AT(VehicleType, traverseLeft, 84);
VELMORA_ROW_AT(VehicleType, bowMg, 88);
VELMORA_ROW_AT(VehicleType, coaxialMg, 92);
VELMORA_ROW_AT(VehicleType, coaxialMgCount, 96);
VELMORA_ROW_AT(VehicleType, flexibleMg, 100);
VELMORA_ROW_AT(VehicleType, flexibleMgCount, 104);
VELMORA_ROW_AT(VehicleType, mgLoads, 105);
VELMORA_ROW_AT(VehicleType, topSpeed, 110);
VELMORA_ROW_AT(VehicleType, mobility, 112);
VELMORA_ROW_AT(VehicleType, enginePower, 116);
VELMORA_ROW_AT(VehicleType, groundPressure, 120);
VELMORA_ROW_AT(VehicleType, hasTurretArmor, 124);
VELMORA_ROW_AT(VehicleType, armorQuality, 128);
VELMORA_ROW_AT(VehicleType, armor, 132);
VELMORA_ROW_AT(VehicleType, topArmorTurret, 168);
VELMORA_ROW_AT(VehicleType, topArmorHull, 170);
VELMORA_ROW_AT(VehicleType, hasHardnessTable, 172);
VELMORA_ROW_AT(VehicleType, armorHardness, 174);
VELMORA_ROW_AT(VehicleType, skirts, 192);
VELMORA_ROW_AT(VehicleType, roundedFront, 196);
VELMORA_ROW_AT(VehicleType, transportClass, 200);
VELMORA_ROW_AT(VehicleType, passengerCapacity, 204);
VELMORA_ROW_AT(VehicleType, passengersProtected, 205);
VELMORA_ROW_AT(VehicleType, silhouette, 208);
VELMORA_ROW_AT(VehicleType, flags, 212);
VELMORA_ROW_AT(VehicleType, specialDevice, 216);
VELMORA_ROW_AT(VehicleType, countryCount, 220);
VELMORA_ROW_AT(VehicleType, countries, 224);
VELMORA_ROW_AT(VehicleType, firstDate, 240);
VELMORA_ROW_AT(VehicleType, lastDate, 242);
VELMORA_ROW_AT(VehicleType, armored, 244);
VELMORA_ROW_AT(VehicleType, purchaseWeights, 248);
VELMORA_ROW_AT(VehicleType, modelId, 256);

static_assert(sizeof(InfantryType) == 156);
VELMORA_ROW_AT(InfantryType, shortName, 32);
VELMORA_ROW_AT(InfantryType, squad, 50);
VELMORA_ROW_AT(InfantryType, demolition, 51);
VELMORA_ROW_AT(InfantryType, headquartersLevel, 52);
VELMORA_ROW_AT(InfantryType, men, 54);
VELMORA_ROW_AT(InfantryType, mainWeapon, 56);
VELMORA_ROW_AT(InfantryType, weaponVariant, 60);
VELMORA_ROW_AT(InfantryType, weaponsFollowLosses, 61);
VELMORA_ROW_AT(InfantryType, slotCount, 62);
VELMORA_ROW_AT(InfantryType, flagWord, 64);
VELMORA_ROW_AT(InfantryType, slotWeapons, 68);
VELMORA_ROW_AT(InfantryType, slotCarriers, 84);
VELMORA_ROW_AT(InfantryType, slotKinds, 92);
VELMORA_ROW_AT(InfantryType, rateOfFire, 104);
VELMORA_ROW_AT(InfantryType, mainWeaponRounds, 106);
VELMORA_ROW_AT(InfantryType, speedClass, 108);
VELMORA_ROW_AT(InfantryType, transportClass, 112);
VELMORA_ROW_AT(InfantryType, countryCount, 116);
VELMORA_ROW_AT(InfantryType, countries, 120);
VELMORA_ROW_AT(InfantryType, firstDate, 140);
VELMORA_ROW_AT(InfantryType, lastDate, 142);
VELMORA_ROW_AT(InfantryType, purchaseWeights, 144);

static_assert(sizeof(WeaponType) == 116);
VELMORA_ROW_AT(WeaponType, calibre, 4);
VELMORA_ROW_AT(WeaponType, shellWeight, 8);
VELMORA_ROW_AT(WeaponType, muzzleVelocity, 28);
VELMORA_ROW_AT(WeaponType, hollowChargePenetration, 48);
VELMORA_ROW_AT(WeaponType, explosiveFraction, 52);
VELMORA_ROW_AT(WeaponType, antiArmorRound, 56);
VELMORA_ROW_AT(WeaponType, subCalibreCore, 60);
VELMORA_ROW_AT(WeaponType, aaBarrels, 61);
VELMORA_ROW_AT(WeaponType, sizeByte, 62);
VELMORA_ROW_AT(WeaponType, mountByte, 63);
VELMORA_ROW_AT(WeaponType, variants, 64);
VELMORA_ROW_AT(WeaponType, spottingClass, 88);
VELMORA_ROW_AT(WeaponType, artilleryKind, 90);
VELMORA_ROW_AT(WeaponType, flags, 92);
VELMORA_ROW_AT(WeaponType, minimumRange, 96);
VELMORA_ROW_AT(WeaponType, maximumRange, 100);
VELMORA_ROW_AT(WeaponType, reportSound, 104);
VELMORA_ROW_AT(WeaponType, grade, 106);
VELMORA_ROW_AT(WeaponType, gunModel, 108);
VELMORA_ROW_AT(WeaponType, modelScale, 112);

static_assert(sizeof(SmallArmsType) == 84);
VELMORA_ROW_AT(SmallArmsType, rate, 26);
VELMORA_ROW_AT(SmallArmsType, firepower, 28);
VELMORA_ROW_AT(SmallArmsType, maximumRange, 72);
VELMORA_ROW_AT(SmallArmsType, antiAircraft, 74);
VELMORA_ROW_AT(SmallArmsType, moveClass, 76);

static_assert(sizeof(RiderLayout) == 100);
VELMORA_ROW_AT(RiderLayout, figureCount, 2);
VELMORA_ROW_AT(RiderLayout, figureKinds, 4);
VELMORA_ROW_AT(RiderLayout, figurePlaces, 12);
VELMORA_ROW_AT(RiderLayout, riderOffsets, 52);
VELMORA_ROW_AT(RiderLayout, pictures, 64);
VELMORA_ROW_AT(RiderLayout, morePictureCount, 74);
VELMORA_ROW_AT(RiderLayout, morePictures, 76);

static_assert(sizeof(GunPictureSet) == 48);
VELMORA_ROW_AT(GunPictureSet, pictureCount, 12);
VELMORA_ROW_AT(GunPictureSet, pictures, 14);

static_assert(sizeof(FormationType) == 144);
VELMORA_ROW_AT(FormationType, name, 1);
VELMORA_ROW_AT(FormationType, countryCount, 40);
VELMORA_ROW_AT(FormationType, countries, 44);
VELMORA_ROW_AT(FormationType, elementCount, 64);
VELMORA_ROW_AT(FormationType, elements, 68);
VELMORA_ROW_AT(FormationType, firstDate, 132);
VELMORA_ROW_AT(FormationType, lastDate, 134);
VELMORA_ROW_AT(FormationType, purchaseWeights, 136);

#undef VELMORA_ROW_AT
