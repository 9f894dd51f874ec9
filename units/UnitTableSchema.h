#pragma once

// Named fields of the unit type tables, for the tools that read, check and list rows as text. Offsets come
// from the row structs of UnitTypes.h.

#include <cstdint>
#include <span>

/// The seven tables, in the order in which the data block holds them.
enum class UnitTable : int {
    Vehicle,
    Infantry,
    Weapon,
    SmallArms,
    RiderLayout,
    GunPictureSet,
    Formation,
};
inline constexpr int kUnitTableCount = 7;

/// How one value of a field is stored.
enum class FieldType : uint8_t {
    Text,  ///< zero-terminated, code page 1252, `width` bytes
    I8,
    U8,
    I16,
    U16,
    I32,
    F32,
    Plate,    ///< `ArmorPlate`: thickness/slope
    Element,  ///< `FormationElement`: count kind index
};

/// One named field of a row: `count` values of `type`, `stride` bytes apart.
struct FieldSpec {
    const char* name;
    uint16_t offset;
    FieldType type;
    uint8_t count;   ///< values in the field (1 for a scalar)
    uint8_t stride;  ///< bytes from one value to the next (the text width for Text)
    bool hex;        ///< listed in hexadecimal (flag words)
};

/// One table: its name, row size, the rows the code indexes and its fields in listing order.
struct TableSpec {
    UnitTable table;
    const char* name;
    uint16_t rowSize;
    int requiredRows;
    std::span<const FieldSpec> fields;
};

/// The description of table t.
const TableSpec& tableSpec(UnitTable t);

/// The table named `name` (as in `TableSpec::name`), or null.
const TableSpec* findTableSpec(const char* name);

/// The field named `name` of a table, or null.
const FieldSpec* findField(const TableSpec& table, const char* name);

/// Byte size of one value of a type (Text excluded: its width is the stride).
int fieldTypeSize(FieldType type);
