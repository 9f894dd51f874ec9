#include "shell/MessageBox.h"

#include <array>
#include <cstdlib>

#include "app/Application.h"
#include "app/TextView.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "battle/ScenarioEditor.h"
#include "shell/GameShell.h"

namespace {

constexpr int32_t kOkText = 310;
constexpr int32_t kYesText = 311;
constexpr int32_t kNoText = 312;
constexpr int32_t kWebSiteText = 336;
constexpr int32_t kNothing = 82;

// Boxes 0-17 and the damaged file's 19; box 7's first line is made from the play balance.
constexpr std::array<MessageBoxKind, 20> kBoxes = {{
    {321, 0, 79, kNothing},            // 0 quit
    {322, 0, 84, kNothing},            // 1 surrender
    {323, 0, 85, 86},                  // 2 cease fire
    {324, 0, 18, 17},                  // 3 skip the night
    {328, 0, 80, kNothing},            // 4 abort the scenario
    {0, 0, 0, 0},                      // 5 none
    {325, 0, kNothing, 0},             // 6 reinforcements
    {329, 0, kNothing, 0},             // 7 play balance
    {337, kWebSiteText, kNothing, 0},  // 8 another edition
    {332, kWebSiteText, kNothing, 0},  // 9 a newer version needed
    {338, 339, kNothing, 0},           // 10 the opponent's old file
    {320, 0, 103, 104},                // 11-14 the editor's save questions
    {320, 0, 105, 106},
    {320, 0, 107, 108},
    {320, 0, 109, 110},
    {326, 0, kNothing, 0},   // 15 too many points
    {327, 0, kNothing, 0},   // 16 no points spent
    {333, 0, 76, 81},        // 17 overwrite
    {0, 0, 0, 0},            // 18 none
    {7300, 0, kNothing, 0},  // 19 a damaged file
}};

constexpr int32_t kPlayBalanceBox = 7;
constexpr int32_t kQuitBox = 0;
constexpr int32_t kEndGameCommand = 80;
constexpr int32_t kBoxWidth = 420;
constexpr int32_t kBoxHeight = 110;
constexpr int32_t kBoxFrame = 6;

/// Box 7's line: "Play Balance: ", the side the value favours, " force has ", its size and "% extra troops".
void playBalanceLine(PString& line) {
    const Battle* battle = Battle::instance();
    const int32_t value = battle != nullptr ? battle->playBalanceChange : 0;
    line.loadResource(329);
    line.appendResource(value >= 0 ? 131 : 130);
    line.appendResource(330);
    line.appendNumber(std::abs(value));
    line.appendResource(331);
}

}  // namespace

void addInsideFrame(View& box, int32_t thickness, uint16_t colour) {
    const int32_t w = box.width();
    const int32_t h = box.height();
    const int32_t sides[4][4] = {{0, 0, w, thickness},
                                 {0, h - thickness, w, thickness},
                                 {0, thickness, thickness, h - 2 * thickness},
                                 {w - thickness, thickness, thickness, h - 2 * thickness}};
    for (const auto& side : sides) {
        auto* edge = new View;
        edge->place(&box, side[0], side[1], side[2], side[3]);
        edge->setFillColour(colour);
    }
}

void takeDownView(View* view) {
    if (View* parent = view->parent()) {
        parent->removeChild(view);
        parent->invalidate();
    }
    Application* app = Application::instance();
    if (app != nullptr) {
        app->forgetView(view);
    }
    // A box closed from its own button's handler goes once that handler has returned.
    if (app == nullptr || !app->deferDelete(view)) {
        view->destroy();
    }
}

namespace {

MessageBoxButton* addButton(View& box, int32_t label, int32_t x, int32_t width, int32_t command,
                            int32_t mode) {
    constexpr int32_t kButtonY = 60;
    constexpr int32_t kButtonHeight = 40;
    auto* button = new MessageBoxButton;
    button->init(0, &box, x, kButtonY, width, kButtonHeight, command);
    button->setLabelResource(label);
    button->savedOrderMode = mode;
    return button;
}

}  // namespace

const MessageBoxKind* messageBoxKind(int32_t box) {
    if (box < 0 || box >= static_cast<int32_t>(kBoxes.size()) ||
        kBoxes[static_cast<size_t>(box)].firstText == 0) {
        return nullptr;
    }
    return &kBoxes[static_cast<size_t>(box)];
}

void MessageBoxButton::draw() {
    View::draw();
    Application* app = Application::instance();
    frameRect({0, 0, width() - 1, height() - 1}, app->packColour(0, 150, 255));
    if (const PString* text = label()) {
        drawText(text->cString(), width() / 2, height() / 2 + 4, 0, 0, 255, 255, 255);
    }
}

void MessageBoxButton::handleCommand(int32_t command) {
    const int32_t mode = savedOrderMode;
    auto* shell = static_cast<GameShell*>(Application::instance()->game());
    View::handleCommand(command);  // the command runs while the box is open
    // The box goes, and this button with it: nothing of it is touched from here on.
    shell->closeMessageBox();
    if (command != kEndGameCommand) {
        shell->setOrderMode(mode);
    }
}

void GameShell::showMessage(int32_t index) {
    const MessageBoxKind* kind = messageBoxKind(index);
    if (messageBox() != nullptr || kind == nullptr) {
        return;
    }
    if (index == kQuitBox && ScenarioEditor::instance() == nullptr && !battleScreenShown(false)) {
        handleCommand(kind->yesCommand);  // nothing to lose: quit without asking
        return;
    }
    Application* app = Application::instance();
    const uint16_t frame = app->packColour(150, 0, 0);
    auto* box = new View;
    box->place(nullptr, -1, -1, kBoxWidth, kBoxHeight);
    box->setFillColour(app->packColour(0, 0, 0));
    box->makeModal();
    messageBox_ = std::make_unique<ViewWatch>(box);
    addInsideFrame(*box, kBoxFrame, frame);
    PString255 first;
    if (index == kPlayBalanceBox) {
        playBalanceLine(first);
    } else {
        first.loadResource(kind->firstText);
    }
    PString255 second;
    if (kind->secondText != 0) {
        second.loadResource(kind->secondText);
    }
    constexpr int32_t kLineWidth = 396;
    constexpr int32_t kLineX = 12;
    for (const auto& [y, text] : {std::pair{12, &first}, std::pair{32, &second}}) {
        auto* line = new TextView;
        line->init(box, kLineX, y, kLineWidth, nullptr);
        line->setText(text->cString());
        line->setAlignment(0);
    }
    if (kind->noCommand == 0) {
        addButton(*box, kOkText, 105, 210, kind->yesCommand, orderMode_);
    } else {
        addButton(*box, kYesText, 46, 140, kind->yesCommand, orderMode_);
        addButton(*box, kNoText, 233, 140, kind->noCommand, orderMode_);
    }
    setOrderMode(kOrderMessage);
}

void GameShell::closeMessageBox() {
    if (View* box = messageBox()) {
        messageBox_.reset();
        takeDownView(box);
    }
}
