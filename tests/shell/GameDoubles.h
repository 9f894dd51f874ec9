#pragma once
// The editor and the operation as the shell's tests stand them in, and a small battle.
#include "app/toolkit/FileStream.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "battle/ScenarioEditor.h"
#include "units/UnitFactory.h"

/// The editor, open while it lives.
class EditorDouble : public ScenarioEditor {
public:
    void endPreview() override {}
};

/// An operation whose record is the base part and its battle numbers.
class OperationDouble : public Operation {
public:
    void enterReinforcements(ReinforcementGroup&) override {}
    void updateFrontLine() override {}
    int32_t resultLevel() const override { return 0; }
    void read(FileStream& stream) override {
        BattleBase::read(stream);
        currentBattle = stream.readInt32();
        battleCount = stream.readInt32();
    }
    void write(FileStream& stream) const override {
        BattleBase::write(stream);
        stream.writeInt32(currentBattle);
        stream.writeInt32(battleCount);
    }
    static Operation* make() { return new OperationDouble; }
};

/// A new blank battle (the battle singleton) with two American and two German units.
inline Battle& battleOfFourUnits() {
    auto* battle = new Battle;
    battle->load();
    battle->addUnit(createUnit(0, 0, 0, 2), 100.0f, 100.0f);
    battle->addUnit(createUnit(1, 8, 0, 3), 120.0f, 110.0f);
    battle->addUnit(createUnit(0, 125, 6, 2), 300.0f, 300.0f);
    battle->addUnit(createUnit(1, 145, 6, 4), 320.0f, 280.0f);
    return *battle;
}
