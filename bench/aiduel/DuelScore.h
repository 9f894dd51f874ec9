#pragma once
// What the duel counts of a finished battle, behind an interface: the battle's own score is to answer it.
#include <array>
#include <cstdint>

#include "battle/Battle.h"
#include "battle/VictoryFlag.h"
#include "units/Unit.h"

/// A battle's end as the duel counts it.
struct DuelOutcome {
    int32_t winner = -1;                  ///< side number; -1 a draw
    std::array<double, 2> pointsShare{};  ///< of the flag points, by side number
    std::array<double, 2> lossValue{};    ///< of the units lost, by side number
};

class DuelScore {
public:
    virtual ~DuelScore() = default;
    virtual DuelOutcome outcome(Battle& battle) = 0;
    virtual const char* name() const = 0;
};

/// Until the battle scores its results: the flags' points each side holds at the end (the holders as the
/// units on the map give them), the side holding more winning and equal points a draw, and the summed loss
/// values of each side's units.
class FlagHoldingScore : public DuelScore {
public:
    DuelOutcome outcome(Battle& battle) override {
        DuelOutcome out;
        battle.updateFlagHolders(false);
        double total = 0.0;
        std::array<double, 2> held{};
        for (int32_t f = 0; f < battle.flags.count(); ++f) {
            const VictoryFlag* flag = battle.flags.get<VictoryFlag>(f);
            const double points = flag->pointValue(1, false);
            total += points;
            if (flag->neutral == 0) {  // a neutral flag's holder means nothing
                held[static_cast<size_t>(flag->holderSide())] += points;
            }
        }
        for (size_t s = 0; s < 2; ++s) {
            out.pointsShare[s] = total > 0.0 ? held[s] / total : 0.0;
        }
        out.winner = held[0] > held[1] ? 0 : (held[1] > held[0] ? 1 : -1);
        for (int32_t i = 0; i < battle.units.count(); ++i) {
            Unit* unit = battle.units.get<Unit>(i);
            if (unit->category != kCategoryFortification) {
                out.lossValue[static_cast<size_t>(unit->sideNumber())] += unit->lossValue();
            }
        }
        return out;
    }
    const char* name() const override {
        return "flag points held at the end (the battle's score not yet there)";
    }
};
