// The battle record inside a game file: the base part (settings, units, reinforcement groups, the map) and
// the battle's own part (phase, surrender, light and weather, scoring, exits, edges, flags, the purchase and
// the extras). Writing and reading sit side by side, item for item. Everything read is checked as it comes:
// a setting outside the range of the table it indexes, a float that is no number, a count past what a saved
// reference can name, a unit that cannot be read or links between units that cannot be (a unit aiming at
// itself, commanders or crews' origins in a circle, a rider its vehicle does not hold) marks the stream bad,
// and the load is refused whole.
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ReinforcementGroup.h"
#include "battle/UnitListRecord.h"
#include "battle/VictoryFlag.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"
#include "units/Unit.h"
#include "units/UnitReference.h"
#include "units/UnitServices.h"

namespace {

/// The written values of the reserved items; the reader drops them.
constexpr uint8_t kReservedByte = 2;
/// The extras' reserved block: 3 bytes and 28 int32.
constexpr uint32_t kReservedExtrasBytes = 3 + 28 * 4;
/// The purchase settings' reserved words of each side.
constexpr int32_t kReservedPurchaseWords = 6;
/// The score factor is kept in hundredths.
constexpr float kScoreFactorScale = 100.0f;
/// The fog-of-war option written from the scenario editor: full fog.
constexpr int32_t kEditorFogOfWar = 2;

/// Bytes a record takes at the least: a reinforcement group with no units, a flag.
constexpr uint32_t kMinGroupRecordBytes = 4 * 4 + 5 + 1;
constexpr uint32_t kMinFlagRecordBytes = 4 * 2 + 5;

/// The ranges of the settings that index tables, inclusive.
struct Range {
    int32_t least;
    int32_t most;
};
constexpr Range kGroundConditions{0, 8};
constexpr Range kAttackers{0, 2};
constexpr Range kFanaticism{0, 4};
constexpr Range kSeasons{0, 3};
constexpr Range kTimesOfDay{0, 2};
constexpr Range kWeathers{0, 5};
constexpr Range kExitEdges{-1, 3};
constexpr Range kEdgeOwners{0, 2};
constexpr Range kSurrenderStatuses{0, 2};
constexpr Range kPurchaseQualities{0, 2};
constexpr Range kForceTypes{0, 3};
constexpr Range kFogOfWarOptions{0, 2};

/// Per-side items are written Allies first; edge owners South first.
constexpr std::array<size_t, 2> kSidesInRecordOrder{1, 0};
constexpr std::array<size_t, 4> kEdgesInRecordOrder{3, 2, 1, 0};

int8_t readSigned(FileStream& stream) {
    return static_cast<int8_t>(stream.readByte());
}

uint8_t readFlag(FileStream& stream) {
    return stream.readByte() != 0 ? 1 : 0;
}

void writeSigned(FileStream& stream, int32_t value) {
    stream.writeByte(static_cast<uint8_t>(static_cast<int8_t>(value)));
}

void writeFlag(FileStream& stream, uint8_t value) {
    stream.writeByte(value != 0 ? 1 : 0);
}

/// The value when it lies in the range; else the stream is marked bad and the setting keeps what it had,
/// so that no table is ever indexed by a value from a refused file.
void keepInRange(FileStream& stream, int32_t value, Range range, int32_t& setting) {
    if (value < range.least || value > range.most) {
        stream.markBad();
        return;
    }
    setting = value;
}

void readSetting(FileStream& stream, Range range, int32_t& setting) {
    keepInRange(stream, readSigned(stream), range, setting);
}

/// A float that is no finite number marks the stream bad and leaves the value as it was.
void readFinite(FileStream& stream, float& value) {
    const float read = stream.readFloat();
    if (!std::isfinite(read)) {
        stream.markBad();
        return;
    }
    value = read;
}

}  // namespace

// --- The base part ----------------------------------------------------------------------------------------

void BattleBase::write(FileStream& stream) const {
    writeSigned(stream, groundCondition);
    writeSigned(stream, turnCount);
    writeSigned(stream, turn);
    writeSigned(stream, attacker);
    stream.writeInt16(static_cast<int16_t>(date));
    stream.writeFloat(0.0f);
    stream.writeFloat(0.0f);
    stream.writeByte(kReservedByte);
    stream.writeByte(1);  // the units are present
    units.write(stream);
    stream.writeByte(static_cast<uint8_t>((editable != 0 ? 1 : 0) | (sideHasUnits[0] != 0 ? 2 : 0) |
                                          (sideHasUnits[1] != 0 ? 4 : 0) |
                                          ((computerExperienceBonus & 3) << 3)));
    for (const size_t side : kSidesInRecordOrder) {
        stream.writeByte(1);  // the side's groups are present
        reinforcements[side].write(stream);
        writeSigned(stream, fanaticism[side]);
    }
    stream.writeByte(battlefield != nullptr ? 1 : 0);
    if (battlefield != nullptr) {
        battlefield->write(stream);
    }
}

void BattleBase::read(FileStream& stream) {
    readSetting(stream, kGroundConditions, groundCondition);
    turnCount = readSigned(stream);
    turn = readSigned(stream);
    readSetting(stream, kAttackers, attacker);
    date = stream.readInt16();
    stream.skip(4 + 4 + 1);  // two reserved floats and a reserved byte
    if (stream.readByte() != 0 && !readUnitList(stream, units, kMaxListReference)) {
        return;
    }
    const uint8_t packed = stream.readByte();
    editable = packed & 1;
    sideHasUnits = {static_cast<uint8_t>((packed >> 1) & 1), static_cast<uint8_t>((packed >> 2) & 1)};
    computerExperienceBonus = (packed >> 3) & 3;
    for (const size_t side : kSidesInRecordOrder) {
        OrderedPointerList& groups = reinforcements[side];
        if (stream.readByte() != 0) {
            groups.PointerList::read(stream);
            if (!groups.readItems(
                    stream, [] { return static_cast<Streamable*>(new ReinforcementGroup); },
                    kMinGroupRecordBytes, kMaxReferencedGroups)) {
                return;
            }
        }
        readSetting(stream, kFanaticism, fanaticism[side]);
    }
    if (!stream.ok()) {
        return;
    }
    releaseMap();
    if (stream.readByte() != 0) {
        battlefield = new Battlefield;
        mapServices().currentMap = battlefield;
        if (!battlefield->load(&stream)) {
            return;
        }
    }
    resolveAllReferences(stream);
}

void BattleBase::resolveAllReferences(FileStream& stream) {
    bool sound = true;
    std::vector<Unit*> all;
    const auto resolve = [&](Streamable* unit) {
        sound = static_cast<Unit*>(unit)->resolveReferences() && sound;
        all.push_back(static_cast<Unit*>(unit));
    };
    units.forEach(resolve);
    for (const OrderedPointerList& groups : reinforcements) {
        groups.forEach(
            [&](Streamable* group) { static_cast<ReinforcementGroup*>(group)->units.forEach(resolve); });
    }
    // A unit names one that is not there, not of its kind, or itself; or the links go round in a circle or
    // disagree on who rides what.
    if (!sound || !unitLinksAgree(all)) {
        stream.markBad();
    }
}

// --- The battle's own part
// ----------------------------------------------------------------------------------

void Battle::write(FileStream& stream) const {
    BattleBase::write(stream);
    writeFlag(stream, setupPhase);
    writeSigned(stream, surrenderStatus[0]);
    writeSigned(stream, surrenderStatus[1]);
    stream.writeByte(1);  // the settings are present
    writeSigned(stream, season);
    stream.writeFloat(visibilityFactor);
    writeSigned(stream, timeOfDay);
    writeSigned(stream, weather);
    writeFlag(stream, objectiveChosenAutomatically);
    writeFlag(stream, vehiclesMayDigIn);
    stream.writeInt16(flagPoints);
    for (const size_t side : kSidesInRecordOrder) {
        stream.writeInt32(bonusPoints[side]);
        stream.writeScaled(scoreFactor[side], kScoreFactorScale);
        writeFlag(stream, exitAllowed[side]);
        writeSigned(stream, exitEdge[side]);
        stream.writeInt16(purchasePoints[side]);
        stream.writeInt16(quietTurns[side]);
    }
    for (const size_t edge : kEdgesInRecordOrder) {
        writeSigned(stream, edgeOwner[edge]);
    }
    flags.write(stream);
    const bool purchase = purchasePending[0] != 0 || purchasePending[1] != 0;
    stream.writeByte(purchase ? 1 : 0);
    if (purchase) {
        for (const size_t side : kSidesInRecordOrder) {
            writeFlag(stream, purchasePending[side]);
            writeSigned(stream, purchaseQuality[side]);
            writeSigned(stream, purchaseForceType[side]);
            stream.writeByte(purchaseNationality[side]);
            for (int32_t i = 0; i < kReservedPurchaseWords; ++i) {
                stream.writeInt32(0);
            }
        }
    }
    stream.writeByte(1);  // the extras are present
    stream.writeInt16(static_cast<int16_t>(playBalanceChange));
    writeFlag(stream, playBalanceNotice[0]);
    writeFlag(stream, playBalanceNotice[1]);
    writeSigned(stream, unitServices().editorOpen() ? kEditorFogOfWar : battleShell().fogOfWarOption());
    stream.writeInt16(static_cast<int16_t>(surrenderedCrews[0]));
    stream.writeInt16(static_cast<int16_t>(surrenderedCrews[1]));
    for (uint32_t i = 0; i < kReservedExtrasBytes; ++i) {
        stream.writeByte(0);
    }
    stream.writeByte(0);  // no extension bytes
}

void Battle::readOwnPart(FileStream& stream, int32_t& fogOfWar) {
    setupPhase = readFlag(stream);
    readSetting(stream, kSurrenderStatuses, surrenderStatus[0]);
    readSetting(stream, kSurrenderStatuses, surrenderStatus[1]);
    if (stream.readByte() != 0) {
        readSettings(stream);
    }
    flags.PointerList::read(stream);
    if (!flags.readItems(
            stream, [] { return static_cast<Streamable*>(new VictoryFlag(0.0f, 0.0f, kSmallFlag)); },
            kMinFlagRecordBytes)) {
        return;
    }
    if (stream.readByte() != 0) {
        for (const size_t side : kSidesInRecordOrder) {
            purchasePending[side] = readFlag(stream);
            readSetting(stream, kPurchaseQualities, purchaseQuality[side]);
            readSetting(stream, kForceTypes, purchaseForceType[side]);
            purchaseNationality[side] = stream.readByte();
            stream.skip(kReservedPurchaseWords * 4);
        }
    }
    if (stream.readByte() == 0) {
        playBalanceChange = 0;
        return;
    }
    playBalanceChange = stream.readInt16();
    playBalanceNotice = {readFlag(stream), readFlag(stream)};
    readSetting(stream, kFogOfWarOptions, fogOfWar);
    surrenderedCrews[0] = stream.readInt16();
    surrenderedCrews[1] = stream.readInt16();
    stream.skip(kReservedExtrasBytes);
    stream.skip(stream.readByte());
}

void Battle::readSettings(FileStream& stream) {
    readSetting(stream, kSeasons, season);
    readFinite(stream, visibilityFactor);
    readSetting(stream, kTimesOfDay, timeOfDay);
    readSetting(stream, kWeathers, weather);
    objectiveChosenAutomatically = readFlag(stream);
    vehiclesMayDigIn = readFlag(stream);
    flagPoints = stream.readInt16();
    for (const size_t side : kSidesInRecordOrder) {
        bonusPoints[side] = stream.readInt32();
        scoreFactor[side] = stream.readScaled(kScoreFactorScale);
        exitAllowed[side] = readFlag(stream);
        readSetting(stream, kExitEdges, exitEdge[side]);
        purchasePoints[side] = stream.readInt16();
        quietTurns[side] = stream.readInt16();
    }
    for (const size_t edge : kEdgesInRecordOrder) {
        readSetting(stream, kEdgeOwners, edgeOwner[edge]);
    }
}

bool Battle::load(FileStream& stream, std::array<std::unique_ptr<ForceGroups>, 2> groups) {
    resetContents();
    emptyLists();
    BattleShell& shell = battleShell();
    shell.showCursor(true);

    releaseMap();
    int32_t fogOfWar = shell.fogOfWarOption();
    read(stream);
    if (stream.ok()) {
        readOwnPart(stream, fogOfWar);
    }
    if (!stream.ok()) {
        discardContents();
        return false;
    }
    PString255 name;
    stream.baseName(name);
    shell.setScenarioName(name.view());
    shell.setFogOfWarOption(fogOfWar);
    finishLoading(std::move(groups));
    return true;
}

void Battle::discardContents() {
    resetContents();
    emptyLists();
    releaseMap();
}
