#pragma once
#include <array>
#include <cstdint>

#include "app/PictureButton.h"
#include "app/View.h"

class BattleScreen;
class Unit;

/// A small modal picture menu over the battle view: a band of 20 pixels, then one 160 x 20 item per
/// command the menu's unit (or every member of a multi-selection) may be given. Choosing an item or typing
/// its letter sends the item's command up the view tree to the battle, which hands it back to `choose`.
class CommandMenu : public View {
public:
    static constexpr int32_t kMaxItems = 100;
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kItemHeight = 20;

    explicit CommandMenu(BattleScreen& screen) : screen_(screen) {}

    /// Fills the menu for the unit and shows it, modal, around (x, y) of the parent: centred on x, its top
    /// at y, kept inside the parent.
    void open(Unit* unit, int32_t x, int32_t y, View* parent);
    /// Presses the item bearing the letter (either case); false when no item bears it.
    bool pressShortcut(uint8_t letter);
    /// Records an item unless 100 are recorded or its command, or its letter (0: none), is taken; with
    /// create its button is made.
    void addItem(int32_t command, int32_t label, uint8_t letter, bool create);

    /// Closes the menu and carries the command out.
    virtual void choose(int32_t command) = 0;
    /// Selects the background picture, 1680 + kind.
    virtual int32_t kind() const = 0;
    /// Adds the items of the menu's unit.
    virtual void build(bool create) = 0;

    /// The background picture; the items draw themselves.
    void draw() override;
    /// A press on the menu outside its items is swallowed.
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    /// A click outside closes the menu.
    void clickOutside() override;

    Unit* unit() const { return unit_; }
    int32_t itemCount() const { return itemCount_; }
    int32_t itemCommand(int32_t index) const { return commands_[static_cast<size_t>(index)]; }
    uint8_t itemLetter(int32_t index) const { return letters_[static_cast<size_t>(index)]; }

protected:
    /// Builds for the menu's unit, or for every marked member, infantry first, from the list's end.
    void fill(bool create);

    BattleScreen& screen_;
    Unit* unit_ = nullptr;  ///< the unit whose commands are offered (not owned)

private:
    int32_t itemCount_ = 0;
    std::array<int32_t, kMaxItems> commands_{};
    std::array<uint8_t, kMaxItems> letters_{};
};

/// The commands the selected unit may be given now, in the orders or the setup phase.
class UnitCommandMenu : public CommandMenu {
public:
    using CommandMenu::CommandMenu;
    /// Without a multi-selection the command goes to the selected unit; with one to the first member,
    /// from the list's end, that may carry it out.
    void choose(int32_t command) override;
    /// 6 while a waypoint was selected, else 5 in the setup phase, else 0.
    int32_t kind() const override;
    void build(bool create) override;
    bool waypointSelected() const { return waypointSelected_ != 0; }

private:
    /// Adds the item when allowed and the unit offers its command.
    void offerIf(bool allowed, int32_t command, int32_t label, uint8_t letter, bool create);
    void buildSetup(bool create);
    void buildOrders(bool create);
    /// The move item of a unit that is not a vehicle; false when it waits for the end of the list.
    bool addFootMove(bool create);
    void addLateMove(bool create);
    uint8_t waypointSelected_ = 0;
};

/// Which floor of a tall building a unit takes: the top ("T") or the bottom ("B").
class FloorMenu : public CommandMenu {
public:
    using CommandMenu::CommandMenu;
    void choose(int32_t command) override;
    int32_t kind() const override { return 3; }
    void build(bool create) override;
};

/// Whether a vehicle uses its main gun against its soft target: yes ("Y") or no ("N").
class MainGunMenu : public CommandMenu {
public:
    using CommandMenu::CommandMenu;
    void choose(int32_t command) override;
    int32_t kind() const override { return 2; }
    void build(bool create) override;
};

/// One item of a command menu: its label picture, its marker and its letter.
class CommandMenuItem : public PictureButton {
public:
    CommandMenuItem(BattleScreen& screen, int32_t label, uint8_t letter) : screen_(screen), label_(label),
                                                                             letter_(letter) {}
    void draw() override;
    int32_t label() const { return label_; }
    uint8_t letter() const { return letter_; }

private:
    BattleScreen& screen_;
    int32_t label_;   ///< the label picture is 1600 + label
    uint8_t letter_;  ///< 0: none
};
