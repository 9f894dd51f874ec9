#pragma once
#include <array>
#include <cstdint>

#include "battle/BattleBase.h"

class ReinforcementGroup;

/// The night answers of an operation's sides: what each said to skipping a night battle.
enum NightAnswer : int32_t {
    kNightNotAsked = 0,
    kNightAgrees = 1,  ///< asked, or agreeing to skip the night battle
    kNightRefuses = 2,
};

/// Several battles fought in sequence on one large map: the battle being played is one of them. At most one
/// exists (`Operation::instance`); the game shell owns it. What the battle reads of it lives here; the
/// operation's own screens and its work between battles complete the rest.
class Operation : public BattleBase {
public:
    /// Becomes the operation singleton.
    Operation();
    ~Operation() override;

    /// The loaded operation; null when none is loaded.
    static Operation* instance();

    /// Brings a reinforcement group of the operation onto the map.
    virtual void enterReinforcements(ReinforcementGroup& group) = 0;
    /// Recomputes the front line after a battle.
    virtual void updateFrontLine() = 0;
    /// The result of the last battle, -4 to 4.
    virtual int32_t resultLevel() const = 0;
    /// The light of a battle of the operation (by number, from 1): 0 day, 1 dawn or dusk, 2 night. The
    /// operation's own schedule completes it; until then every battle is fought by day.
    virtual int32_t daylightOfBattle(int32_t battle) const {
        (void)battle;
        return 0;
    }
    /// Every battle of the operation has been fought.
    bool isFinished() const { return currentBattle > battleCount; }

    int32_t currentBattle = 1;  ///< the battle being played, from 1
    int32_t battleCount = 1;
    std::array<int32_t, 2> nightAnswer{};       ///< by side number, a `NightAnswer`
    std::array<uint8_t, 2> mayInitiateNight{};  ///< by side number: the side may initiate night battles
    int32_t attackerEdge = 0;  ///< the edge the attacker comes from: 0 West, 1 North, 2 East, 3 South
    int32_t frontLine = 0;     ///< tiles: along x for West and East, along y for North and South
    int32_t noMansLand = 0;    ///< metres before the front that neither side holds
    /// By side number, the losses of the battles fought so far: casualties, captured, mortars, guns,
    /// pillboxes, vehicles and airplanes, as the results count them (`ResultTally` 0-6).
    std::array<std::array<int32_t, 7>, 2> lossTotals{};
    /// By side number, the men killed in action over the battles fought so far, one estimate a battle.
    std::array<int32_t, 2> killedInAction{};
};
