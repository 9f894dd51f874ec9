#pragma once
#include <cstdint>

#include "battle/ComputerPlayer.h"

class Battle;
struct ForceGroup;
struct PlanContext;

/// The steps of a plan that the computer player's later passes fill in: the deployment of the setup phase,
/// the gathering and objectives of the groups, each group's orders, and the spread and area fire of all.
/// The planner runs them in their order.
class PlanSteps {
public:
    virtual ~PlanSteps() = default;
    /// Deploys the side in its setup zones and makes its group list.
    virtual void deployComputerSide(PlanContext& context) = 0;
    /// The units in no group join the catch-all group.
    virtual void gatherUngroupedUnits(PlanContext& context) = 0;
    /// Empty groups go, spent units join the spent group, and the groups get their objectives.
    virtual void assignObjectives(PlanContext& context) = 0;
    /// The group's units get their orders; the progress advances once a unit.
    virtual void planGroupOrders(PlanContext& context, ForceGroup& group) = 0;
    /// Crowded destinations are spread apart.
    virtual void spreadDestinations(PlanContext& context) = 0;
    /// Units with nothing to fire at choose area fire.
    virtual void planAreaFire(PlanContext& context) = 0;
};

/// The plan's steps as the computer plays them.
class ComputerPlanSteps : public PlanSteps {
public:
    void deployComputerSide(PlanContext& context) override;
    void gatherUngroupedUnits(PlanContext& context) override;
    void assignObjectives(PlanContext& context) override;
    void planGroupOrders(PlanContext& context, ForceGroup& group) override;
    void spreadDestinations(PlanContext& context) override;
    void planAreaFire(PlanContext& context) override;
};

/// The computer player: plans a side's turn behind the progress pane, seeing what that side knows, with the
/// line-of-sight cache off and the scene hidden while its units stand on trial spots.
class ComputerPlanner : public ComputerPlayer {
public:
    /// Plans with the steps given (not owned; null: the computer's own).
    explicit ComputerPlanner(PlanSteps* steps = nullptr);
    void planTurn(Battle& battle, int32_t side) override;

    /// The hiding chance of an attacker on the turn: 1 when the other side has boats, else it grows with
    /// the turns.
    static float hidingChance(int32_t turn, bool otherSideHasBoats);
    /// The number of the side's units in its groups that can act: in play, not broken, not surrendered and
    /// not riding.
    static int32_t ableUnitCount(const Battle& battle, int32_t side);

private:
    /// The orders phase's steps, for a side with groups.
    void planOrders(PlanContext& context);
    /// An attacker's hidden units come out, with the turn's chance.
    static void revealHiddenUnits(PlanContext& context);

    ComputerPlanSteps own_;
    PlanSteps* steps_;
};
