/*
 * Describes the unit tables as data, so that a field can be found by name without knowing the row
 * structs. Small constexpr builders turn a struct member into a FieldSpec, one array per row type
 * lists these in order, and kTables ties each array to its row size and required row count. A
 * lookup goes from a table, by enum or by name, to its TableSpec, and from there by field name to
 * offset, type, count and stride. All of it is constant and lives as long as the program, so the
 * returned pointers and references may be kept.
 */
#include "units/UnitTableSchema.h"

#include <cstddef>
#include <cstring>

#include "units/UnitTypes.h"

namespace {

// Narrows an offset to the 16 bits a FieldSpec keeps. The cast hides an overflow from the
// compiler, so a member has to start below byte 65536.
constexpr uint16_t at(size_t offset) {
    return static_cast<uint16_t>(offset);
}

// A text is one value whose stride holds the full buffer width, since Text has no fixed size of
// its own. The width has to fit in 8 bits: 255 is stored as it is, 256 would become 0.
constexpr FieldSpec text(const char* name, size_t offset, size_t width) {
    return {name, at(offset), FieldType::Text, 1, static_cast<uint8_t>(width), false};
}
// The stride is 0 because a single value has no next one; its width comes from fieldTypeSize
// instead.
constexpr FieldSpec value(const char* name, size_t offset, FieldType type) {
    return {name, at(offset), type, 1, 0, false};
}
// Differs from value only in the last member, which asks for a hexadecimal listing in which single
// bits can be read off.
constexpr FieldSpec flags(const char* name, size_t offset, FieldType type) {
    return {name, at(offset), type, 1, 0, true};
}
// Value i lies at offset + i * stride. The stride is passed in and not derived from the type,
// because it is larger than the value when the values sit inside an array of structs, as those of
// the weapon variants do. Count and stride are each cut to 8 bits, so neither may exceed 255.
constexpr FieldSpec array(const char* name, size_t offset, FieldType type, int count, size_t stride) {
    return {name, at(offset), type, static_cast<uint8_t>(count), static_cast<uint8_t>(stride), false};
}

using F = FieldType;
using V = VehicleType;
using I = InfantryType;
using W = WeaponType;
using S = SmallArmsType;
using R = RiderLayout;
using G = GunPictureSet;
using M = FormationType;

// Serves both as the step between plates and as the factor that turns a plate index into bytes.
constexpr size_t kPlate = sizeof(ArmorPlate);
// Byte offset of the first plate of a facing: the index of its part 0 times the plate size. The
// fields built on it run over kArmorParts plates one after another, which holds only while
// armorIndex numbers the parts of a facing consecutively.
constexpr size_t armorAt(int facing) {
    return offsetof(V, armor) + armorIndex(facing, 0) * kPlate;
}
// The same for the hardness table, whose entries are 16 bits wide; the 2 has to match the stride
// given to the hardness fields. An index of 6, for example, lands 12 bytes into armorHardness.
constexpr size_t hardnessAt(int facing) {
    return offsetof(V, armorHardness) + armorIndex(facing, 0) * 2;
}
// Takes the offset of a member within one WeaponVariant and gives its place in the first variant
// of the row; the later variants are reached through the stride.
constexpr size_t variantAt(size_t member) {
    return offsetof(W, variants) + member;
}
// placeAt(0) is the start of figurePlaces, and placeAt(1) lies one whole FigurePlace further on.
constexpr size_t placeAt(int figure) {
    return offsetof(R, figurePlaces) + figure * sizeof(FigurePlace);
}

// Field names equal member names except where a member is split: armor and armorHardness each
// become three fields, one per facing. Text widths follow the struct through sizeof, but literal
// array counts do not and must be changed along with it: countries has 4 values here and 5 in the
// infantry and formation rows.
constexpr FieldSpec kVehicleFields[] = {
    text("longName", offsetof(V, longName), sizeof(V::longName)),
    text("shortName", offsetof(V, shortName), sizeof(V::shortName)),
    value("typeKind", offsetof(V, typeKind), F::I32),
    value("labelKind", offsetof(V, labelKind), F::U8),
    value("modelId", offsetof(V, modelId), F::I32),
    value("optionalModelPart", offsetof(V, optionalModelPart), F::I32),
    value("lengthClass", offsetof(V, lengthClass), F::U8),
    value("barrelClass", offsetof(V, barrelClass), F::U8),
    value("countryCount", offsetof(V, countryCount), F::U8),
    array("countries", offsetof(V, countries), F::I32, 4, 4),
    value("firstDate", offsetof(V, firstDate), F::I16),
    value("lastDate", offsetof(V, lastDate), F::I16),
    array("purchaseWeights", offsetof(V, purchaseWeights), F::I32, 2, 4),
    value("armored", offsetof(V, armored), F::U8),
    value("weight", offsetof(V, weight), F::I16),
    value("crewCount", offsetof(V, crewCount), F::U8),
    value("topSpeed", offsetof(V, topSpeed), F::I16),
    value("enginePower", offsetof(V, enginePower), F::I16),
    value("groundPressure", offsetof(V, groundPressure), F::F32),
    value("mobility", offsetof(V, mobility), F::I32),
    value("silhouette", offsetof(V, silhouette), F::F32),
    flags("flags", offsetof(V, flags), F::U16),
    value("mainWeapon", offsetof(V, mainWeapon), F::I32),
    value("ammoVariant", offsetof(V, ammoVariant), F::I8),
    value("mainGunRounds", offsetof(V, mainGunRounds), F::I16),
    value("flamethrower", offsetof(V, flamethrower), F::U8),
    value("turretTraverse", offsetof(V, turretTraverse), F::I32),
    value("traverseLeft", offsetof(V, traverseLeft), F::I16),
    value("traverseRight", offsetof(V, traverseRight), F::I16),
    value("bowMg", offsetof(V, bowMg), F::I32),
    value("coaxialMg", offsetof(V, coaxialMg), F::I32),
    value("coaxialMgCount", offsetof(V, coaxialMgCount), F::I8),
    value("coaxialWithMainGun", offsetof(V, coaxialWithMainGun), F::U8),
    value("flexibleMg", offsetof(V, flexibleMg), F::I32),
    value("flexibleMgCount", offsetof(V, flexibleMgCount), F::I8),
    value("flexibleMgRemote", offsetof(V, flexibleMgRemote), F::U8),
    array("mgLoads", offsetof(V, mgLoads), F::U8, 3, 1),
    value("hasTurretArmor", offsetof(V, hasTurretArmor), F::U8),
    value("armorQuality", offsetof(V, armorQuality), F::I32),
    array("armorFront", armorAt(0), F::Plate, kArmorParts, kPlate),
    array("armorSide", armorAt(1), F::Plate, kArmorParts, kPlate),
    array("armorRear", armorAt(2), F::Plate, kArmorParts, kPlate),
    value("topArmorTurret", offsetof(V, topArmorTurret), F::I16),
    value("topArmorHull", offsetof(V, topArmorHull), F::I16),
    value("hasHardnessTable", offsetof(V, hasHardnessTable), F::U8),
    array("hardnessFront", hardnessAt(0), F::I16, kArmorParts, 2),
    array("hardnessSide", hardnessAt(1), F::I16, kArmorParts, 2),
    array("hardnessRear", hardnessAt(2), F::I16, kArmorParts, 2),
    value("skirts", offsetof(V, skirts), F::I32),
    value("roundedFront", offsetof(V, roundedFront), F::U8),
    value("transportClass", offsetof(V, transportClass), F::I32),
    value("passengerCapacity", offsetof(V, passengerCapacity), F::U8),
    value("passengersProtected", offsetof(V, passengersProtected), F::U8),
    value("specialDevice", offsetof(V, specialDevice), F::I32),
};

// slotWeapons and slotCarriers have 4 values but slotKinds only 3, so code that walks the slots
// has to use each field's own count.
constexpr FieldSpec kInfantryFields[] = {
    text("longName", offsetof(I, longName), sizeof(I::longName)),
    text("shortName", offsetof(I, shortName), sizeof(I::shortName)),
    value("squad", offsetof(I, squad), F::U8),
    value("headquartersLevel", offsetof(I, headquartersLevel), F::I8),
    value("demolition", offsetof(I, demolition), F::U8),
    value("countryCount", offsetof(I, countryCount), F::U8),
    array("countries", offsetof(I, countries), F::I32, 5, 4),
    value("firstDate", offsetof(I, firstDate), F::I16),
    value("lastDate", offsetof(I, lastDate), F::I16),
    array("purchaseWeights", offsetof(I, purchaseWeights), F::I32, 2, 4),
    value("men", offsetof(I, men), F::I16),
    value("mainWeapon", offsetof(I, mainWeapon), F::I32),
    value("weaponVariant", offsetof(I, weaponVariant), F::I8),
    value("mainWeaponRounds", offsetof(I, mainWeaponRounds), F::I16),
    value("rateOfFire", offsetof(I, rateOfFire), F::I16),
    value("slotCount", offsetof(I, slotCount), F::I16),
    array("slotWeapons", offsetof(I, slotWeapons), F::I32, 4, 4),
    array("slotCarriers", offsetof(I, slotCarriers), F::I16, 4, 2),
    array("slotKinds", offsetof(I, slotKinds), F::I32, 3, 4),
    value("weaponsFollowLosses", offsetof(I, weaponsFollowLosses), F::U8),
    value("speedClass", offsetof(I, speedClass), F::I32),
    value("transportClass", offsetof(I, transportClass), F::I32),
    flags("flagWord", offsetof(I, flagWord), F::I32),
};

// The variants are listed by member and not by variant: apShare, smokeShare and tungstenClass each
// gather one member from three variants, stepping by sizeof(WeaponVariant). Value 2 of apShare
// thus lies two whole variants past value 0.
constexpr FieldSpec kWeaponFields[] = {
    value("weaponClass", offsetof(W, weaponClass), F::I32),
    value("calibre", offsetof(W, calibre), F::F32),
    array("shellWeight", offsetof(W, shellWeight), F::F32, kAmmoKinds, 4),
    array("muzzleVelocity", offsetof(W, muzzleVelocity), F::F32, kAmmoKinds, 4),
    value("hollowChargePenetration", offsetof(W, hollowChargePenetration), F::F32),
    value("explosiveFraction", offsetof(W, explosiveFraction), F::F32),
    value("antiArmorRound", offsetof(W, antiArmorRound), F::I32),
    value("subCalibreCore", offsetof(W, subCalibreCore), F::U8),
    array("apShare", variantAt(offsetof(WeaponVariant, apShare)), F::U8, 3, sizeof(WeaponVariant)),
    array("smokeShare", variantAt(offsetof(WeaponVariant, smokeShare)), F::U8, 3, sizeof(WeaponVariant)),
    array("tungstenClass", variantAt(offsetof(WeaponVariant, tungstenClass)), F::I32, 3,
          sizeof(WeaponVariant)),
    value("aaBarrels", offsetof(W, aaBarrels), F::I8),
    value("sizeByte", offsetof(W, sizeByte), F::U8),
    value("mountByte", offsetof(W, mountByte), F::U8),
    value("spottingClass", offsetof(W, spottingClass), F::I16),
    value("artilleryKind", offsetof(W, artilleryKind), F::I16),
    flags("flags", offsetof(W, flags), F::U16),
    value("minimumRange", offsetof(W, minimumRange), F::F32),
    value("maximumRange", offsetof(W, maximumRange), F::F32),
    value("reportSound", offsetof(W, reportSound), F::U16),
    value("grade", offsetof(W, grade), F::U8),
    value("gunModel", offsetof(W, gunModel), F::I32),
    value("modelScale", offsetof(W, modelScale), F::F32),
};

constexpr FieldSpec kSmallArmsFields[] = {
    text("name", offsetof(S, name), sizeof(S::name)),
    value("rate", offsetof(S, rate), F::I16),
    value("maximumRange", offsetof(S, maximumRange), F::I16),
    value("moveClass", offsetof(S, moveClass), F::I32),
    value("antiAircraft", offsetof(S, antiAircraft), F::U8),
    array("firepower", offsetof(S, firepower), F::F32, kFirepowerPoints, 4),
};

// A figure place is listed as five floats in a row, so FigurePlace has to begin with five 4-byte
// floats without gaps. Places 0 and 1 are separate fields because one FieldSpec has a single count
// and stride.
constexpr FieldSpec kRiderLayoutFields[] = {
    value("engineSound", offsetof(R, engineSound), F::I16),
    value("figureCount", offsetof(R, figureCount), F::I8),
    array("figureKinds", offsetof(R, figureKinds), F::I32, 2, 4),
    array("figurePlace0", placeAt(0), F::F32, 5, 4),
    array("figurePlace1", placeAt(1), F::F32, 5, 4),
    array("riderOffsets", offsetof(R, riderOffsets), F::F32, 3, 4),
    array("pictures", offsetof(R, pictures), F::I16, 5, 2),
    value("morePictureCount", offsetof(R, morePictureCount), F::I16),
    array("morePictures", offsetof(R, morePictures), F::I16, 11, 2),
};

// The pictures field covers its 17 places whatever pictureCount holds; the count is a field of its
// own and does not shorten the array.
constexpr FieldSpec kGunPictureSetFields[] = {
    array("crewOffset", offsetof(G, crewOffset), F::F32, 3, 4),
    value("pictureCount", offsetof(G, pictureCount), F::I16),
    array("pictures", offsetof(G, pictures), F::I16, 17, 2),
};

// A whole FormationElement is one value, so elements counts 8 values and not the numbers inside
// them. The stride follows sizeof(FormationElement) while fieldTypeSize answers a fixed 8, so a
// change to the struct has to be carried over there.
constexpr FieldSpec kFormationFields[] = {
    value("present", offsetof(M, present), F::U8),
    text("name", offsetof(M, name), sizeof(M::name)),
    value("countryCount", offsetof(M, countryCount), F::U8),
    array("countries", offsetof(M, countries), F::I32, 5, 4),
    value("firstDate", offsetof(M, firstDate), F::I16),
    value("lastDate", offsetof(M, lastDate), F::I16),
    array("purchaseWeights", offsetof(M, purchaseWeights), F::I32, 2, 4),
    value("elementCount", offsetof(M, elementCount), F::U8),
    array("elements", offsetof(M, elements), F::Element, 8, sizeof(FormationElement)),
};

// The order must follow the UnitTable enum, since tableSpec uses the enum value as the index:
// GunPictureSet is 5 and has to be the sixth entry. The spans view the arrays above without
// copying them.
const TableSpec kTables[kUnitTableCount] = {
    {UnitTable::Vehicle, "VehicleType", sizeof(V), kVehicleTypeRows, kVehicleFields},
    {UnitTable::Infantry, "InfantryType", sizeof(I), kInfantryTypeRows, kInfantryFields},
    {UnitTable::Weapon, "WeaponType", sizeof(W), kWeaponTypeRows, kWeaponFields},
    {UnitTable::SmallArms, "SmallArmsType", sizeof(S), kSmallArmsTypeRows, kSmallArmsFields},
    {UnitTable::RiderLayout, "RiderLayout", sizeof(R), kRiderLayoutRows, kRiderLayoutFields},
    {UnitTable::GunPictureSet, "GunPictureSet", sizeof(G), kGunPictureSetRows, kGunPictureSetFields},
    {UnitTable::Formation, "FormationType", sizeof(M), kFormationTypeRows, kFormationFields},
};

}  // namespace

// Indexes kTables directly, so an int cast to UnitTable has to lie from 0 to 6.
const TableSpec& tableSpec(UnitTable t) {
    return kTables[static_cast<int>(t)];
}

// Whole names are compared with their case, so "weapontype" finds nothing although "WeaponType"
// does. The name must be a zero-terminated string, not null, because strcmp reads it at once.
const TableSpec* findTableSpec(const char* name) {
    for (const TableSpec& spec : kTables) {
        if (std::strcmp(spec.name, name) == 0) {
            return &spec;
        }
    }
    return nullptr;
}

// Searches just the given table, because names such as countryCount and flags occur in more than
// one of them.
const FieldSpec* findField(const TableSpec& table, const char* name) {
    for (const FieldSpec& field : table.fields) {
        if (std::strcmp(field.name, name) == 0) {
            return &field;
        }
    }
    return nullptr;
}

// Gives the size of the stored value alone, without the gap to the next: a tungstenClass value
// takes 4 bytes though its stride is a whole WeaponVariant.
int fieldTypeSize(FieldType type) {
    switch (type) {
        case FieldType::I8:
        case FieldType::U8:
            return 1;
        case FieldType::I16:
        case FieldType::U16:
            return 2;
        case FieldType::I32:
        case FieldType::F32:
        // Thickness and slope together count as one value.
        case FieldType::Plate:
            return 4;
        case FieldType::Element:
            return 8;
        // Text leaves the switch and yields 0, so a caller has to treat it apart before dividing
        // or stepping by this size.
        case FieldType::Text:
            break;
    }
    return 0;
}
