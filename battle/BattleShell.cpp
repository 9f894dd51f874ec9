/*
 * Gives the battle one global shell to ask, with a built-in fallback while none is installed. The
 * fallback keeps the order mode and fog option it is given, so both read back.
 */
#include "battle/BattleShell.h"

#include "battle/Operation.h"

namespace {

/// A one-player game of the Axis on one machine with full fog of war; nothing to show or draw.
class NoGameShell : public BattleShell {
public:
    int32_t sidePlayed() const override { return 0; }
    int32_t gameType() const override { return kOnePlayerGame; }
    int32_t turnMode() const override { return kOneMachineTurns; }
    int32_t orderMode() const override { return orderMode_; }
    void setOrderMode(int32_t mode) override { orderMode_ = mode; }
    int32_t soundOption() const override { return 2; }
    int32_t fogOfWarOption() const override { return fogOfWar_; }
    void setFogOfWarOption(int32_t option) override { fogOfWar_ = option; }
    int32_t pathsAndTargetsOption() const override { return 0; }
    // Looks at the live operation instead of a fixed answer, so it can change between calls.
    bool operationLoaded() const override { return Operation::instance() != nullptr; }
    void setScenarioName(std::string_view name) override { (void)name; }
    void showCursor(bool show) override { (void)show; }
    void redraw() override {}

private:
    int32_t orderMode_ = kOrderNone;
    int32_t fogOfWar_ = 2;
};

// Lasts for the whole program, so modes set on it survive a real shell's installation and removal.
NoGameShell noGameShell;
BattleShell* installed = nullptr;

}  // namespace

BattleShell& battleShell() {
    return installed != nullptr ? *installed : noGameShell;
}

void setBattleShell(BattleShell* shell) {
    // Only the pointer changes: order mode and fog option are not carried across.
    installed = shell;
}
