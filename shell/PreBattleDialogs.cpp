/*
 * Builds the screens that come before a battle and carries their answers into options_, file_, the
 * battle and the operation. showSideDialog() asks for the side and the battle's settings;
 * showPlayersDialog() collects those settings, replaces the dialog and asks who plays;
 * applyPlayersChoice() turns that into a game type and turn mode. askPassword() and
 * checkPassword() work as a pair around one password box. The screens share dialogRoot_ and move
 * on through command numbers, sent by a button or passed straight to handleCommand() when there is
 * nothing to ask. Answers have to be read before takeDownDialog().
 */
#include <array>
#include <memory>
#include <string>

#include "app/Application.h"
#include "app/OptionButton.h"
#include "app/PictureView.h"
#include "app/PopupMenu.h"
#include "app/StripButton.h"
#include "app/TextField.h"
#include "app/TextView.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/PasswordDigest.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "engine/SoundManager.h"
#include "shell/GameShell.h"
#include "shell/MessageBox.h"

namespace {

constexpr int32_t kCommandAxis = 87;
constexpr int32_t kCommandAllied = 88;
constexpr int32_t kCommandPlayersChosen = 89;
constexpr int32_t kCommandPasswordOk = 90;
constexpr int32_t kCommandAbandonGame = 80;
constexpr int16_t kOptionSound = 150;
constexpr int16_t kOkSound = 152;
constexpr int16_t kSideSound = 153;
constexpr int32_t kOkPicture = 11101;
constexpr int32_t kQuitPicture = 11103;
// Places in sidePopups_. The setup place stays empty when the dialog offers no such choice, so
// readers must allow for null.
constexpr size_t kFogPopup = 0;
constexpr size_t kSetupPopup = 1;
constexpr size_t kBonusPopup = 2;
constexpr float kPasswordDistanceOffset = 500.0f;  // metres: the battle sounds far off behind the dialog
constexpr int32_t kPlayerChoices = 4;
/// The play balance pop-up's choices: texts 342-354 and the change each gives the battle, per cent in
/// favour of the Allies (negative for the Axis).
constexpr int32_t kFirstPlayBalanceText = 342;
// Indexed by the pop-up's selected row, so the order must match the texts: row 0 is 200, row 6 is
// 0 and row 12 is -200.
constexpr std::array<int32_t, 13> kPlayBalanceValues = {200, 150, 100, 75, 50, 25, 0,
                                                        -25, -50, -75, -100, -150, -200};
constexpr int32_t kNormalPlayBalance = 6;
constexpr int32_t kSideFrameHeight = 357;
// The long labels end 10 pixels left of their pop-ups, wide enough for their text in the game's font.
constexpr int32_t kLongLabelWidth = 200;

// Returns a copy, so that texts can be joined or collected in a list after the local buffer is
// gone.
std::string textOf(int32_t id) {
    PString255 text;
    text.loadResource(id);
    return std::string(text.view());
}

TextView* addText(View* parent, int32_t x, int32_t y, int32_t width, const std::string& text,
                  int32_t alignment) {
    auto* view = new TextView;
    view->init(parent, x, y, width, text.c_str());
    view->setAlignment(alignment);
    view->drawBackground = false;
    return view;
}

/// A label and its pop-up menu of string-table texts.
PopupMenu* addChoice(View* parent, int32_t labelX, int32_t y, int32_t labelWidth, int32_t labelText,
                     int32_t x, const std::vector<std::string>& items, int32_t selected) {
    // Callers choose labelX and labelWidth so that the label ends 10 pixels before the pop-up: the
    // fog label starts at w / 2 - 90 and is 80 wide, ending at w / 2 - 10, with its pop-up at w /
    // 2.
    addText(parent, labelX, y, labelWidth, textOf(labelText), 1);
    // These borrow the strings in items, which stay alive for the whole of init(); changing items
    // after this loop would leave them dangling.
    std::vector<const char*> pointers;
    for (const std::string& item : items) {
        pointers.push_back(item.c_str());
    }
    auto* popup = new PopupMenu;
    popup->init(parent, x, y, static_cast<int32_t>(pointers.size()), pointers.data(), selected);
    return popup;
}

/// A view over the whole root for one pre-battle screen.
View* newDialogRoot() {
    auto* root = new View;
    root->place(nullptr, 0, 0, 0, 0);
    root->setTransparent(true);
    return root;
}

// The operation wins when both exist, so its answer covers more than the battle at hand; null when
// there is neither.
const BattleBase* scenarioObject() {
    if (const Operation* operation = Operation::instance()) {
        return operation;
    }
    return Battle::instance();
}

}  // namespace

// No offer is made once the battle has a balance change, has points in purchasePoints[0] or has
// reached setupPhase 0. Within an operation only battle 1 qualifies.
bool GameShell::playBalanceOffered() const {
    const Battle* battle = Battle::instance();
    const Operation* operation = Operation::instance();
    return battle != nullptr && (operation == nullptr || operation->currentBattle == 1) && battle->setupPhase != 0 &&
           battle->playBalanceChange == 0 && battle->purchasePoints[0] == 0;
}

// Within an operation a missing battle counts as not started; outside one there has to be a battle
// for this to be true.
bool GameShell::battleNotStarted() const {
    const Battle* battle = Battle::instance();
    if (Operation::instance() != nullptr) {
        return battle == nullptr || battle->setupPhase != 0;
    }
    return battle != nullptr && battle->setupPhase != 0;
}

// The unchecked cast holds because showSideDialog() puts nothing but addChoice() results in these
// places. Whoever stores another kind of view here must change the cast too.
PopupMenu* GameShell::sidePopup(size_t which) const {
    const auto& watch = sidePopups_[which];
    return watch ? static_cast<PopupMenu*>(watch->get()) : nullptr;
}

PopupMenu* GameShell::playBalancePopup() const {
    return playBalancePopup_ ? static_cast<PopupMenu*>(playBalancePopup_->get()) : nullptr;
}

TextField* GameShell::passwordField() const {
    return passwordField_ ? static_cast<TextField*>(passwordField_->get()) : nullptr;
}

// The root is fetched before its watch is dropped, since dialogRoot() has nothing to return
// afterwards. takeDownView() can put off the deletion, so a command from one of the dialog's own
// buttons may end up here.
void GameShell::takeDownDialog() {
    if (View* root = dialogRoot()) {
        dialogRoot_.reset();
        takeDownView(root);
    }
}

void GameShell::showSideDialog() {
    dialogRoot_.reset();
    // The side is already decided, 0 for the Axis and 1 for the Allies, so the command that the
    // matching button would send runs at once and no pop-ups are built.
    if (file_.sidePlayed == 0 || file_.sidePlayed == 1) {
        handleCommand(file_.sidePlayed == 0 ? kCommandAxis : kCommandAllied);
        return;
    }
    Application* app = Application::instance();
    View* root = newDialogRoot();
    dialogRoot_ = std::make_unique<ViewWatch>(root);
    auto* frame = new View;
    // The top lies 20 pixels below that of a 480-line area centred on the screen: at a height of
    // 600 it is 60 + 20 = 80.
    frame->place(root, -1, (app->screenHeight() - 480) / 2 + 20, 500, kSideFrameHeight);
    frame->setTransparent(true);
    auto* picture = new PictureView;
    picture->init(frame, -1, 0, 11115);
    const int32_t w = picture->width();
    const int32_t h = picture->height();
    addText(picture, -1, 100, 200, textOf(340), 0);
    auto* allied = new StripButton;
    // The width left after two places of 150 is cut into five parts: two before the first button,
    // one between them and two after. A picture 500 wide gives parts of 40, so the buttons start
    // at 80 and 270.
    allied->init(picture, 2 * ((w - 300) / 5), h - 155, kCommandAllied, 11111, 5);
    allied->setClickSound(kSideSound);
    auto* axis = new StripButton;
    axis->init(picture, 3 * ((w - 300) / 5) + 150, h - 155, kCommandAxis, 11110, 5);
    axis->setClickSound(kSideSound);
    // The rows run from the highest value down, so the row is 2 - value: fog 2 selects row 0. The
    // setup pop-up does the same with 1 - value. showPlayersDialog() reverses both, so a change of
    // row order has to be made in both places.
    const int32_t fog = options_[PlayerOptions::kFogOfWar];
    sidePopups_[kFogPopup] = std::make_unique<ViewWatch>(addChoice(
        picture, w / 2 - 90, h - 60, 80, 380, w / 2, {textOf(243), textOf(242), textOf(241)}, 2 - fog));
    const Battle* battle = Battle::instance();
    // Emptied first, so that showPlayersDialog() cannot take an earlier dialog's pop-up for this
    // one's when none is built below.
    sidePopups_[kSetupPopup].reset();
    if (battle == nullptr || battle->purchasePoints[0] == 0) {
        const int32_t setup = options_[PlayerOptions::kComputerSetup];
        sidePopups_[kSetupPopup] = std::make_unique<ViewWatch>(
            addChoice(picture, w / 2 - 10 - kLongLabelWidth, h - 40, kLongLabelWidth, 381, w / 2,
                      {textOf(382), textOf(383)}, 1 - setup));
    } else {
        options_[PlayerOptions::kComputerSetup] = 1;  // bought forces are placed as bought
    }
    playBalancePopup_.reset();
    if (playBalanceOffered()) {
        std::vector<std::string> choices;
        for (size_t i = 0; i < kPlayBalanceValues.size(); ++i) {
            choices.push_back(textOf(kFirstPlayBalanceText + static_cast<int32_t>(i)));
        }
        // Below the dialog's picture, in the frame it stands in.
        playBalancePopup_ = std::make_unique<ViewWatch>(addChoice(frame, w / 2 - 170, kSideFrameHeight - 20, 160, 341,
                                                                  w / 2, choices, kNormalPlayBalance));
    }
    // Here the row is itself the bonus level, 0 to 3. It starts at 0 each time, whatever level the
    // battle holds.
    sidePopups_[kBonusPopup] = std::make_unique<ViewWatch>(
        addChoice(picture, w / 2 - 10 - kLongLabelWidth, h - 20, kLongLabelWidth, 384, w / 2,
                  {textOf(961), textOf(7301), textOf(7302), textOf(7303)}, 0));
}

void GameShell::showPlayersDialog() {
    // Without a fog pop-up no side dialog was answered, and the options and the experience bonus
    // stay as they were.
    if (PopupMenu* fog = sidePopup(kFogPopup)) {
        options_[PlayerOptions::kFogOfWar] = static_cast<uint8_t>(2 - fog->selectedIndex());
        if (PopupMenu* setup = sidePopup(kSetupPopup)) {
            options_[PlayerOptions::kComputerSetup] = static_cast<uint8_t>(1 - setup->selectedIndex());
        }
        const PopupMenu* bonus = sidePopup(kBonusPopup);
        const int32_t level = bonus != nullptr ? bonus->selectedIndex() : 0;
        // The battle and the operation each hold a bonus of their own, so the level goes to
        // whichever of them exist.
        if (Battle* battle = Battle::instance()) {
            battle->computerExperienceBonus = level;
        }
        if (Operation* operation = Operation::instance()) {
            operation->computerExperienceBonus = level;
        }
    }
    if (const PopupMenu* balance = playBalancePopup()) {
        Battle* battle = Battle::instance();
        if (battle != nullptr) {
            // Row 3 passes 75 and row 9 passes -75; a player who leaves the preselected row 6
            // passes 0.
            battle->applyForceChange(kPlayBalanceValues[static_cast<size_t>(balance->selectedIndex())]);
        }
    }
    // The pop-ups belong to the dialog about to go, so their watches are dropped once the last
    // answer has been read.
    playBalancePopup_.reset();
    for (auto& popup : sidePopups_) {
        popup.reset();
    }
    takeDownDialog();
    // A one-player game has nothing to ask. Dropping the group makes applyPlayersChoice() return
    // at once, which preserves the turn mode set here.
    if (file_.gameType == kOnePlayerGame) {
        playersGroup_.reset();
        file_.turnMode = kOneMachineTurns;
        handleCommand(kCommandPlayersChosen);
        return;
    }
    // Opaque: nothing else paints the screen here, and the side dialog it replaces would show through.
    auto* root = new View;
    root->place(nullptr, -1, -1, 640, 480);
    root->setFillColour(Application::blackPixel());
    dialogRoot_ = std::make_unique<ViewWatch>(root);
    auto* picture = new PictureView;
    picture->init(root, -1, -1, 11168);
    const int32_t w = picture->width();
    const int32_t h = picture->height();
    addText(picture, -1, 55, 330, textOf(file_.gameType == 0 ? 360 : 361), 0);
    const BattleBase* scenario = scenarioObject();
    // 1 - sidePlayed is the opposing side, so sidePlayed must be 0 or 1 by now. If that side has
    // boats, the one-player choice is withheld.
    const bool onePlayerOffered =
        file_.gameType == 0 && (scenario == nullptr || !scenario->sideHasBoats(1 - file_.sidePlayed));
    // Options are 84 wide, so four take 336 and three take 252. The rest is split into two parts
    // at either end and one between neighbours. Four options in a width of 476 give f = 20 and
    // stand at 40, 144, 248 and 352.
    const int32_t f = onePlayerOffered ? (w - 336) / 7 : (w - 252) / 6;
    playersGroup_ = std::make_unique<RadioGroup>();
    playersGroup_->init();
    int32_t place = 0;
    for (int32_t i = 0; i < kPlayerChoices; ++i) {
        auto* option = new OptionButton;
        // A choice that is not offered is still created, only hidden, so that group indices remain
        // 0-3 as applyPlayersChoice() expects. It does not advance place, and the next option
        // takes its position.
        const bool shown = i > 0 || onePlayerOffered;
        const int32_t x = (place + 2) * f + place * 84;
        option->initWithTextId(playersGroup_.get(), 362 + i, picture, x, h - 170);
        option->setClickSound(kOptionSound);
        if (!shown) {
            option->setVisible(false);
            continue;
        }
        ++place;
        auto* above = new PictureView;
        above->init(picture, x + 3, h - 260, 11160 + i);
        if (i == kPlayerChoices - 1) {
            option->setEnabled(false);  // no network play in this edition
        }
    }
    // Index 0 may be hidden, in which case the selection has to start at 1.
    playersGroup_->selectIndex(onePlayerOffered ? 0 : 1);
    auto* ok = new StripButton;
    ok->init(picture, -1, h - 110, kCommandPlayersChosen, kOkPicture, 0);
    ok->makeDefault();
    ok->setClickSound(kOkSound);
}

void GameShell::applyPlayersChoice() {
    // The group is dropped once its choice has been applied, so a repeated call changes nothing.
    if (playersGroup_ == nullptr) {
        return;
    }
    const int32_t i = playersGroup_->selectedIndex();
    // The one-player option was hidden for this game type and index 1 preselected, so i - 1 starts
    // at 0. From index 2 on both branches agree: 2 gives turn mode 1, 3 gives 2.
    if (file_.gameType == kTwoPlayerGame) {
        file_.turnMode = i - 1;
    } else {
        file_.gameType = i == 0 ? kOnePlayerGame : kTwoPlayerGame;
        file_.turnMode = i <= 1 ? kOneMachineTurns : i - 1;
    }
    takeDownDialog();
    playersGroup_.reset();
    if (file_.gameType != kTwoPlayerGame) {
        return;
    }
    const Battle* battle = Battle::instance();
    if (file_.turnMode == kEmailTurns) {
        gameName_.loadResource(1543);  // the name the e-mail save box proposes
    } else if (file_.turnMode == kOneMachineTurns && battle != nullptr && battle->setupPhase == 0) {
        file_.firstPlayer = 0;
    }
}

void GameShell::askPassword() {
    Application* app = Application::instance();
    if (app == nullptr) {
        return;  // no screen to ask on
    }
    // Remembered so that checkPassword() brings the battle screen back only if it was hidden here.
    battleScreenHidden_ = app->isDrawing3D();
    if (battleScreenHidden_) {
        showBattleScreen(false);
    }
    // Must be cleared before the command below: a game without two players has no password box,
    // and checkPassword() would otherwise refuse because the field is missing.
    passwordDialogBuilt_ = false;
    if (file_.gameType != kTwoPlayerGame) {
        handleCommand(kCommandPasswordOk);
        return;
    }
    if (SoundManager* sound = SoundManager::instance()) {
        sound->setDistanceOffset(kPasswordDistanceOffset);
    }
    View* root = newDialogRoot();
    dialogRoot_ = std::make_unique<ViewWatch>(root);
    auto* box = new View;
    box->place(root, -1, -1, 400, 140);
    box->setFillColour(app->packColour(80, 0, 0));
    // Anything but 1 counts as side 0, which keeps the index at 0 or 1. checkPassword() has to
    // derive it the same way, or it would compare with the other side's digest.
    const auto side = static_cast<size_t>(file_.sidePlayed == 1 ? 1 : 0);
    // The last text depends on whether this side already has a password or is about to set one.
    const std::string prompt =
        "(" + textOf(side == 0 ? 130 : 131) + textOf(370) + textOf(file_.passwordSet[side] != 0 ? 371 : 372);
    addText(box, -1, 4, 400, prompt, 0);
    auto* field = new TextField;
    field->init(box, -1, 30, 30, 1);
    passwordField_ = std::make_unique<ViewWatch>(field);
    auto* ok = new StripButton;
    ok->init(box, 66, 85, kCommandPasswordOk, kOkPicture, 0);
    ok->makeDefault();
    ok->setClickSound(kOkSound);
    auto* quit = new StripButton;
    quit->init(box, 233, 85, kCommandAbandonGame, kQuitPicture, 0);
    quit->setClickSound(kSideSound);
    // Stays hidden until checkPassword() has turned down an answer.
    quit->setVisible(false);
    passwordQuitButton_ = std::make_unique<ViewWatch>(quit);
    // Set once the field exists; from here on checkPassword() insists on an answer.
    passwordDialogBuilt_ = true;
}

// Returns true when play may go on, either because no box was built or because the answer was
// accepted. On false the box is left up for another try.
bool GameShell::checkPassword() {
    TextField* field = passwordField();
    if (passwordDialogBuilt_) {
        if (field == nullptr) {
            beep();  // the dialog went without an answer: nothing to accept
            return false;
        }
        const auto side = static_cast<size_t>(file_.sidePlayed == 1 ? 1 : 0);
        PString255 typed;
        // The typed text is used just to make the digest; file_ receives the digest and not the
        // text.
        typed.assign(field->text());
        PString63 digest;
        passwordDigest(typed, digest);
        // A side without a password skips the comparison, and what was typed becomes its password
        // below. After a match the same digest is simply written again.
        if (file_.passwordSet[side] != 0 && !digest.equals(file_.passwordDigest[side])) {
            beep();
            field->clear();
            if (View* quit = passwordQuitButton()) {
                quit->setVisible(true);
            }
            return false;
        }
        file_.passwordDigest[side] = digest;
        file_.passwordSet[side] = 1;
        field->clear();
        Application::instance()->redraw();  // the typed characters vanish at once
    }
    // Reached directly when no box was built. The flag and the watches are cleared before the
    // views go, so a later call does not look for the old field.
    passwordDialogBuilt_ = false;
    passwordField_.reset();
    passwordQuitButton_.reset();
    takeDownDialog();
    if (battleScreenHidden_) {
        showBattleScreen(true);
    }
    return true;
}
