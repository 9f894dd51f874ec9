/*
 * Drives push, strip, picture, radio and group buttons with scripted mouse events and a manual
 * clock, then checks the commands, click sounds and pixels that result. A button's command goes to
 * its parent: a CommandSink panel keeps it, while a button on the root view has it reach the
 * recording game. Strips are added before the button that shows them is initialised, and each
 * frame has one colour, so a single front-buffer pixel tells which frame was drawn. The mouse
 * helpers pump until the script is used up, but a change made from code needs its own pump before
 * the screen is read.
 */
#include <functional>

#include "ControlFixture.h"
#include "app/PictureButton.h"
#include "app/PictureView.h"
#include "app/PushButton.h"
#include "app/RadioButton.h"
#include "app/StripButton.h"

namespace {

// Keeps the click sounds asked for instead of playing them.
template <class Base>
class Quiet : public Base {
public:
    // Kept in the order asked for, so a test can check both which sound was used and how often the
    // button fired.
    std::vector<int16_t> sounds;

protected:
    void playClickSound(int16_t number) override { sounds.push_back(number); }
};

using Buttons = ControlTest;

}  // namespace

TEST_F(Buttons, AReleaseOnTheButtonFiresAndOneOffItSendsOnlyTheSecondCommand) {
    auto* panel = place<CommandSink>(nullptr, 0, 0, 400, 400);
    auto* button = new Quiet<PushButton>;
    button->init(0, panel, 100, 100, 50, 20, 5);
    button->setClickSound(3);
    button->setSecondCommand(9);

    // The press itself sends nothing: the only command after the release outside is the 9, and no
    // sound goes with it.
    press(110, 110);
    EXPECT_TRUE(button->isPressed());
    moveTo(300, 300);
    EXPECT_FALSE(button->isPressed());
    release(300, 300);
    EXPECT_EQ(panel->commands, (std::vector<int32_t>{9}));
    EXPECT_TRUE(button->sounds.empty());

    press(110, 110);
    moveTo(300, 300);
    moveTo(120, 105);  // back on it: pressed again
    EXPECT_TRUE(button->isPressed());
    release(120, 105);
    // The leading 9 is left from the first press. The release on the button adds its own command 5
    // and then 9, so the second command follows either kind of release.
    EXPECT_EQ(panel->commands, (std::vector<int32_t>{9, 5, 9}));
    EXPECT_EQ(button->sounds, (std::vector<int16_t>{3}));
    // The sink overrides handleCommand without passing anything on, so nothing travels further up
    // to the game.
    EXPECT_TRUE(game->commands.empty());
}

TEST_F(Buttons, AButtonWithoutCommandIsSilentUpTheTreeAndCommandZeroIsSent) {
    auto* plain = new PushButton;
    // Command -1 means that there is none to send, which differs from 0, a real command in the
    // second half of this test.
    plain->init(0, nullptr, 0, 0, 20, 20, -1);
    click(5, 5);
    EXPECT_TRUE(game->commands.empty());
    auto* zero = new PushButton;
    zero->init(0, nullptr, 40, 0, 20, 20, 0);
    click(45, 5);  // through the root view to the game
    EXPECT_EQ(game->commands, (std::vector<int32_t>{0}));
}

TEST_F(Buttons, AutoRepeatFiresOnThePressAndEachIntervalWhileOnTheButton) {
    auto* panel = place<CommandSink>(nullptr, 0, 0, 400, 400);
    auto* button = new Quiet<PushButton>;
    button->init(0, panel, 100, 100, 50, 20, 7);
    button->setClickSound(4);
    button->setAutoRepeat(250);

    press(110, 110);
    EXPECT_EQ(panel->commands.size(), 1u);
    // 249 ms is one short of the interval, so the count must still be 1; the next millisecond
    // completes the 250 and fires.
    clock.advance(249);
    pump();
    EXPECT_EQ(panel->commands.size(), 1u);
    clock.advance(1);
    pump();
    EXPECT_EQ(panel->commands.size(), 2u);
    clock.advance(250);
    pump();
    EXPECT_EQ(panel->commands.size(), 3u);
    moveTo(300, 300);  // off it: no firing however long
    clock.advance(1000);
    pump(3);
    EXPECT_EQ(panel->commands.size(), 3u);
    // Coming back fires at once because more than 250 ms have gone by, but only once: the four
    // intervals spent outside are not made up for.
    moveTo(110, 110);  // back on, long past the interval
    EXPECT_EQ(panel->commands.size(), 4u);
    release(110, 110);
    // Four copies of 7: the press, two intervals and the return. The release adds nothing, unlike
    // that of a button without auto-repeat.
    EXPECT_EQ(panel->commands, (std::vector<int32_t>(4, 7)));
    EXPECT_EQ(button->sounds.size(), 4u);
}

TEST_F(Buttons, ClickFromCodeReleasesAndFiresOrSendsARepeatersCommandSilently) {
    auto* panel = place<CommandSink>(nullptr, 0, 0, 400, 400);
    auto* plain = new Quiet<PushButton>;
    plain->init(0, panel, 0, 0, 20, 20, 11);
    plain->setClickSound(2);
    plain->setSecondCommand(12);
    // No press comes before this call, yet it sends both commands in the order of a real release,
    // 11 and then 12, with one sound.
    plain->click(false);
    EXPECT_FALSE(plain->isPressed());
    EXPECT_EQ(panel->commands, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(plain->sounds, (std::vector<int16_t>{2}));

    panel->commands.clear();
    auto* repeater = new Quiet<PushButton>;
    repeater->init(0, panel, 40, 0, 20, 20, 13);
    repeater->setClickSound(2);
    repeater->setAutoRepeat(100);
    repeater->click(false);
    EXPECT_EQ(panel->commands, (std::vector<int32_t>{13}));
    EXPECT_TRUE(repeater->sounds.empty());
    repeater->setCommand(0);
    repeater->click(false);  // command 0 is never sent this way
    EXPECT_EQ(panel->commands.size(), 1u);

    repeater->setEnabled(false);
    // The command is set back to 13 so that only the disabled state can hold it back, not the rule
    // about command 0.
    repeater->setCommand(13);
    repeater->click(false);
    EXPECT_EQ(panel->commands.size(), 1u);
}

TEST_F(Buttons, AFlashingClickShowsThePressedFrameBeforeItsWait) {
    addStrip(PictureKind::kScreen, 500, 10, 8, 2);
    auto* button = new StripButton;
    button->init(nullptr, 50, 50, 21, 500, 0);
    // The strip is 10 x 16 pixels with two stacked frames; the button takes the size of one frame,
    // 10 x 8.
    ASSERT_EQ(button->width(), 10);
    ASSERT_EQ(button->height(), 8);
    pump();
    ASSERT_EQ(screen(55, 55), framePixel(0));
    // Taken just before the call, so the difference measures the wait that happens inside click.
    uint32_t before = clock.now();
    button->click(true);
    EXPECT_GE(clock.now() - before, 140u);
    // The flash reached the screen; the release is only queued for the next redraw.
    EXPECT_EQ(screen(55, 55), framePixel(1));
    EXPECT_EQ(game->commands, (std::vector<int32_t>{21}));
    pump();
    EXPECT_EQ(screen(55, 55), framePixel(0));
}

TEST_F(Buttons, StripFramesFollowTheStyle) {
    enum State { kNormal, kPressed, kHovered, kDisabled };
    // One style in one state. The frame is the one expected on the screen, and enabled is what
    // isEnabled gives afterwards; it stays true where disabling is ignored.
    struct Case {
        int style;
        State state;
        int frame;  // -1: nothing drawn, the parent shows
        bool enabled;
    } cases[] = {
        {0, kPressed, 1, true}, {0, kDisabled, 0, true},  // no disabled frame: the call is ignored
        {1, kPressed, 1, true}, {1, kHovered, 1, true},  {2, kDisabled, 2, false}, {2, kHovered, 0, true},
        {3, kHovered, 2, true}, {4, kHovered, 3, true},  {4, kDisabled, 2, false}, {4, kNormal, 0, true},
        {5, kPressed, 0, true}, {6, kNormal, -1, true},  {6, kPressed, 0, true},
    };
    // Indexed by style: style 4, for example, has four frames and uses frame 2 when disabled and
    // frame 3 when hovered.
    const int frames[] = {2, 2, 3, 3, 4, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " state " << c.state);
        // Each case starts from an empty root view, so that a button of the case before cannot
        // cover the pixel that is read.
        app->rootView()->removeAllChildren();
        auto* panel = place(nullptr, 0, 0, 400, 400);
        // Frame colours start at 0x1000, so reading 0x0042 can only mean that the parent shows
        // through.
        panel->setFillColour(0x0042);
        addStrip(PictureKind::kScreen, 600 + c.style, 10, 8, frames[c.style]);
        auto* button = new StripButton;
        button->init(panel, 50, 50, 1, 600 + c.style, c.style);
        pump();
        if (c.state == kPressed) {
            press(55, 55);
        } else if (c.state == kHovered) {
            moveTo(55, 55);
        } else if (c.state == kDisabled) {
            button->setEnabled(false);
            pump();
        }
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(screen(55, 55), c.frame < 0 ? 0x0042 : framePixel(c.frame));
        // Lets the mouse button go before the next case removes the pressed view from the tree.
        if (c.state == kPressed) {
            release(55, 55);
        }
    }
}

TEST_F(Buttons, AReleasedButtonShowsItsHoverFrameForOneDraw) {
    addStrip(PictureKind::kScreen, 700, 10, 8, 3);
    auto* button = new StripButton;
    button->init(nullptr, 50, 50, 1, 700, 3);
    press(55, 55);
    EXPECT_EQ(screen(55, 55), framePixel(1));
    release(55, 55);
    EXPECT_EQ(screen(55, 55), framePixel(2));
    // The pointer still stands on the button, but the mouse has not moved, so this second draw
    // falls back to the normal frame. Only the move to 56, 56 brings the hover frame back.
    button->invalidate();
    pump();
    EXPECT_EQ(screen(55, 55), framePixel(0));
    moveTo(56, 56);
    EXPECT_EQ(screen(55, 55), framePixel(2));
    moveTo(300, 300);
    EXPECT_EQ(screen(55, 55), framePixel(0));

    // A pressed-only button leaves the parent's picture when released.
    auto* panel = place(nullptr, 100, 100, 100, 100);
    panel->setFillColour(0x0042);
    addStrip(PictureKind::kScreen, 701, 10, 8, 1);
    auto* hotArea = new StripButton;
    // Placed at 10, 10 in a panel at 100, 100, the button covers 110 to 119 across and 110 to 117
    // down on the screen, so 115, 115 lies on it.
    hotArea->init(panel, 10, 10, 2, 701, 6);
    pump();
    press(115, 115);
    EXPECT_EQ(screen(115, 115), framePixel(0));
    release(115, 115);
    EXPECT_EQ(screen(115, 115), 0x0042);
}

TEST_F(Buttons, PictureButtonsShowTheirPicturesOverTheParent) {
    auto* panel = place(nullptr, 0, 0, 400, 400);
    panel->setFillColour(0x0042);
    addStrip(PictureKind::kPanel, 800, 12, 6, 1);  // pressed look
    addStrip(PictureKind::kPanel, 801, 12, 6, 2);  // hover look, the size of the last one loaded
    auto* button = new PictureButton;
    button->init(panel, 20, 20, 3, 0, 800, 801);
    EXPECT_EQ(button->width(), 12);
    EXPECT_EQ(button->height(), 12);
    pump();
    EXPECT_EQ(screen(25, 25), 0x0042);
    moveTo(25, 25);
    // The button starts at row 20 and the hover picture has two frames of 6 rows, shown whole: row
    // 25 is the last of the first frame and row 30 lies in the second.
    EXPECT_EQ(screen(25, 25), framePixel(0));
    EXPECT_EQ(screen(25, 30), framePixel(1));
    moveTo(300, 300);
    EXPECT_EQ(screen(25, 30), 0x0042);
    press(25, 25);
    EXPECT_EQ(screen(25, 22), framePixel(0));
    EXPECT_EQ(screen(25, 30), 0x0042);  // the pressed picture is only half as high
    button->setEnabled(false);          // no disabled picture: ignored
    EXPECT_TRUE(button->isEnabled());
    release(25, 25);
    // The panel is a plain view, so the command passes up through it and the root view to the
    // game.
    EXPECT_EQ(game->commands, (std::vector<int32_t>{3}));
}

TEST_F(Buttons, ARadioGroupKeepsOneMemberOn) {
    RadioGroup group;
    // With no members the count is 0, so an index of 0 alone does not prove that a member is on;
    // selected() tells the two apart.
    EXPECT_EQ(group.selectedIndex(), 0);
    auto* panel = place<CommandSink>(nullptr, 0, 0, 400, 400);
    auto* first = new Quiet<RadioButton>;
    first->init(&group, 0, panel, 0, 0, 20, 20);
    // The first button to join is switched on without a click; later ones join switched off.
    EXPECT_TRUE(first->isOn());
    EXPECT_EQ(group.selected(), first);
    auto* second = new Quiet<RadioButton>;
    second->init(&group, 0, panel, 40, 0, 20, 20);
    second->setCommand(31);
    second->setClickSound(6);
    EXPECT_FALSE(second->isOn());
    // With two members the valid indices are 0 and 1. Both calls are just outside that range and
    // leave the selection alone.
    group.selectIndex(-1);
    group.selectIndex(2);
    EXPECT_EQ(group.selectedIndex(), 0);

    click(45, 5);
    EXPECT_TRUE(second->isOn());
    EXPECT_FALSE(first->isOn());
    EXPECT_EQ(group.selectedIndex(), 1);
    EXPECT_EQ(panel->commands, (std::vector<int32_t>{31}));
    EXPECT_EQ(second->sounds, (std::vector<int16_t>{6}));

    // Destroying the selected member takes it out of the group without choosing another, so the
    // count drops to 1 and no button is on until selectIndex is called.
    second->destroy();
    EXPECT_EQ(group.selected(), nullptr);
    EXPECT_EQ(group.selectedIndex(), 1);  // none selected: the count
    group.selectIndex(0);
    EXPECT_TRUE(first->isOn());
}

TEST_F(Buttons, TheSelectedGroupButtonLooksPressed) {
    addStrip(PictureKind::kScreen, 900, 10, 8, 2);
    RadioGroup group;
    auto* a = new GroupButton;
    a->init(&group, 0, nullptr, 0, 0, 900, 0);
    auto* b = new GroupButton;
    b->init(&group, 0, nullptr, 20, 0, 900, 0);
    pump();
    // The first button joined first and is therefore selected, so it shows frame 1, the pressed
    // look of style 0, before any click.
    EXPECT_EQ(screen(5, 5), framePixel(1));
    EXPECT_EQ(screen(25, 5), framePixel(0));
    click(25, 5);
    EXPECT_EQ(screen(5, 5), framePixel(0));
    EXPECT_EQ(screen(25, 5), framePixel(1));
    a->destroy();
    b->destroy();
}

TEST_F(Buttons, AViewWhosePictureIsMissingTakesNoRoomAndNoClick) {
    // No strip is added under this number or the next one, which the picture button asks for as
    // its second picture.
    constexpr int32_t kMissing = 990;
    RadioGroup group;
    const std::vector<std::pair<const char*, std::function<View*(View*)>>> makers = {
        {"picture view",
         [](View* parent) {
             auto* view = new PictureView;
             view->init(parent, 0, 0, kMissing);
             return view;
         }},
        {"strip button",
         [](View* parent) {
             auto* button = new StripButton;
             button->init(parent, 0, 0, 7, kMissing, 0);
             return button;
         }},
        {"group button",
         [&group](View* parent) {
             auto* button = new GroupButton;
             button->init(&group, 0, parent, 0, 0, kMissing, 0);
             button->setCommand(7);
             return button;
         }},
        {"picture button",
         [](View* parent) {
             auto* button = new PictureButton;
             button->init(parent, 0, 0, 7, 0, kMissing, kMissing + 1);
             return button;
         }},
    };
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        auto* panel = place<CommandSink>(nullptr, 0, 0, 400, 400);
        panel->setFillColour(0x0042);
        auto* working = new PushButton;
        working->init(0, panel, 100, 100, 50, 20, 5);
        // It sits at 0, 0 with command 7 where it has one. If it took up the panel's area, the
        // click at 110, 110 would reach it instead of the working button.
        View* missing = make(panel);  // placed last: on top of the working button
        EXPECT_EQ(missing->width(), 0);
        EXPECT_EQ(missing->height(), 0);
        click(110, 110);
        EXPECT_EQ(panel->commands, (std::vector<int32_t>{5}));
        EXPECT_EQ(screen(10, 10), 0x0042);
        panel->destroy();
    }
}
