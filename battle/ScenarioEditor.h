#pragma once
#include <cstdint>

class ReinforcementGroup;

/// The scenario editor as the battle sees it: present while the editor, a quick battle's set-up or a
/// battle's unit purchase is open (`ScenarioEditor::instance`), null otherwise. The game shell owns it; the
/// editor's screens implement it.
class ScenarioEditor {
public:
    /// Becomes the editor singleton.
    ScenarioEditor();
    virtual ~ScenarioEditor();
    ScenarioEditor(const ScenarioEditor&) = delete;
    ScenarioEditor& operator=(const ScenarioEditor&) = delete;

    /// The open editor; null when none is open.
    static ScenarioEditor* instance();

    /// A command the shell does not take (53, 93 and up); the base takes none.
    virtual void handleCommand(int32_t command) { (void)command; }

    /// Ends a battle preview started from the editor; the battle screen closes.
    virtual void endPreview() = 0;
    /// A purchased reinforcement group of the side (side number) at its index (0-4) takes the arrival
    /// values the purchase screen holds for it; the base keeps what `ReinforcementGroup::reset` gave.
    virtual void setArrivalValues(ReinforcementGroup& group, int32_t side, int32_t index) {
        (void)group, (void)side, (void)index;
    }

    bool suppressSquadSuffix = false;  ///< unit labels leave out the squad suffix
};
