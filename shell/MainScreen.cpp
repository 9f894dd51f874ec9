/*
 * Builds the main screen as nested views: a black background, a picture sized to the screen, a
 * help line, the version text, four buttons and, when an e-mail turn is waiting, a notice. Moving
 * the mouse over a button sends its text id to the shared help line, and leaving sends 0, which
 * brings the base text back. The front end has to exist before the buttons are added, because they
 * take their spacing from screenSizeClass_ and keep a pointer to the help line. Clicking the
 * notice away leads on to the save-name box.
 */
#include "shell/MainScreen.h"

#include <memory>

#include "app/Application.h"
#include "app/TextView.h"
#include "engine/Renderer3D.h"
#include "engine/SoundManager.h"
#include "shell/GameShell.h"
#include "shell/MessageBox.h"

namespace {

constexpr int32_t kMainTitleText = 1500;
constexpr int32_t kVersionText = 9998;
constexpr int32_t kHelpLineHeight = 26;
constexpr int32_t kHelpFont = 2;
constexpr int32_t kButtonStyle = 3;
constexpr int32_t kButtonClick = 152;

struct MainButton {
    int32_t command;
    int32_t picture;
    int32_t helpText;
    int16_t clickSound;
};
// The order sets the layout in addMainButtons, which fills the left column first: 54 above 55 on
// the left, 57 above 58 on the right.
constexpr MainButton kMainButtons[] = {
    {54, 11200, 1520, kButtonClick},
    {55, 11201, 1521, kButtonClick},
    {57, 11203, 1523, kButtonClick},
    {58, 11204, 1524, 0},  // quitting plays its own sound
};

/// The notice's five lines and where they stand.
constexpr std::pair<int32_t, int32_t> kNoticeLines[] = {
    {20, 200}, {50, 201}, {66, 202}, {82, 203}, {112, 205}};

}  // namespace

void HelpLine::init(View* parent, int32_t x, int32_t y, int32_t picture, int32_t baseTextId) {
    PictureView::init(parent, x, y, picture);
    // No text has been shown yet; -1 differs from the base id, so the first show loads its text
    // instead of returning early.
    shownTextId_ = -1;
    setBaseText(baseTextId);
}

void HelpLine::setBaseText(int32_t id) {
    baseTextId_ = id;
    show(id);
}

// An id of 0 stands for the base text. It is resolved before the comparison, so leaving a button
// while the base text is already up costs nothing.
void HelpLine::show(int32_t id) {
    if (id == 0) {
        id = baseTextId_;
    }
    // Buttons call this on every mouse move, so an unchanged id must not reload the text or redraw
    // the line.
    if (id == shownTextId_) {
        return;
    }
    shownTextId_ = id;
    text_.loadResource(id);
    invalidate();
}

void HelpLine::draw() {
    PictureView::draw();
    drawShadowedText(text_.cString(), width() / 2, 12, 0, kHelpFont, 255, 255, 255, 100, 0, 0);
}

void HoverButton::init(View* parent, int32_t x, int32_t y, int32_t command, int32_t picture, int32_t style,
                       HelpLine* line, int32_t helpTextId) {
    StripButton::init(parent, x, y, command, picture, style);
    // May be null, in which case hovering changes no text.
    helpLine_ = line;
    helpTextId_ = helpTextId;
}

void HoverButton::mouseMoved(int32_t x, int32_t y) {
    StripButton::mouseMoved(x, y);
    if (helpLine_ != nullptr) {
        helpLine_->show(helpTextId_);
    }
}

void HoverButton::mouseExited() {
    StripButton::mouseExited();
    if (helpLine_ != nullptr) {
        helpLine_->show(0);
    }
}

ClickCloseWindow::~ClickCloseWindow() {
    // Only a click opens the save-name box; a notice destroyed in another way leaves clicked_
    // unset. The shell must still exist at this point.
    if (clicked_) {
        shell_.showSaveNameBox(true);
    }
}

void ClickCloseWindow::mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) {
    // Set before the base handler runs, so the destructor finds the flag if that call closes the
    // window.
    clicked_ = true;
    ClickCloseView::mouseDown(x, y, doubleClick, shift, control);
}

void ClickCloseWindow::clickOutside() {
    clicked_ = true;
    ClickCloseView::clickOutside();
}

// Gives 0, 1 or 2: 799 is class 0, 800 and 1023 are class 1, and 1024 is class 2. The result
// indexes the picture heights and is added to picture ids, so it must stay in that range.
int32_t GameShell::sizeClassOfWidth(int32_t width) {
    return width >= 1024 ? 2 : width >= 800 ? 1 : 0;
}

void GameShell::buildMainScreen(bool fresh) {
    if (Renderer3D* renderer = Renderer3D::instance()) {
        renderer->setTextureReduction(detailLevel_);
    }
    setOrderMode(kOrderNone);
    closeMessageBox();
    if (fresh) {
        // A fresh build makes new views. Otherwise the picture stays and only its children are
        // removed, since the version text and buttons are added again below.
        buildFrontEnd();
    } else if (PictureView* picture = mainPicture()) {
        picture->removeAllChildren();
        if (HelpLine* line = helpLine()) {
            line->setBaseText(kMainTitleText);
        }
    }
    PictureView* picture = mainPicture();
    if (picture == nullptr) {
        return;
    }
    auto* version = new TextView;
    version->initWithResource(picture, picture->width() - 100, picture->height() - 16, 100, kVersionText);
    version->setFont(1);
    version->setAlignment(1);
    version->shadow = true;
    version->drawBackground = false;
    addMainButtons(*picture);
    if (emailNoticePending_) {
        // Cleared so the notice appears once. This branch leaves the game type and turn mode
        // alone, because the turn still has to be saved with them.
        emailNoticePending_ = false;
        showEmailNotice();
    } else {
        file_.gameType = kOnePlayerGame;
        file_.turnMode = kOneMachineTurns;
    }
    if (fresh && startupSound_ == nullptr) {
        if (SoundManager* sound = SoundManager::instance()) {
            sound->playSound(kFreshScreenSound, 0);
        }
    }
}

void GameShell::buildFrontEnd() {
    Application* app = Application::instance();
    if (!emailNoticePending_) {
        app->refreshScreen(true);
    }
    app->set3DMode(false);
    const int32_t w = app->screenWidth();
    const int32_t h = app->screenHeight();
    auto* background = new View;
    background->place(nullptr, 0, 0, w, h);
    background->setFillColour(app->packColour(0, 0, 0));
    screenBackground_ = std::make_unique<ViewWatch>(background);
    screenSizeClass_ = sizeClassOfWidth(w);
    constexpr int32_t kPictureHeights[] = {480, 600, 768};
    const int32_t pictureHeight = kPictureHeights[screenSizeClass_];
    // Centres the picture vertically: on a 1920 by 1080 screen the class is 2, the height 768 and
    // y0 is (1080 - 768) / 2 = 156. The help line then starts at 156 + 768 - 26 = 898.
    const int32_t y0 = (background->height() - pictureHeight) / 2;
    auto* picture = new PictureView;
    picture->init(background, -1, y0, 11000 + screenSizeClass_);
    mainPicture_ = std::make_unique<ViewWatch>(picture);
    auto* line = new HelpLine;
    line->init(background, -1, y0 + pictureHeight - kHelpLineHeight, 11210 + screenSizeClass_,
               kMainTitleText);
    helpLine_ = std::make_unique<ViewWatch>(line);
}

void GameShell::addMainButtons(PictureView& picture) {
    const int32_t pw = picture.width();
    const int32_t ph = picture.height();
    const bool small = screenSizeClass_ == 0;
    // For a 640 by 480 picture in the small class the columns start at 10 and 330 and the rows at
    // 330 and 400.
    const int32_t columns[2] = {pw / 2 - (small ? 310 : 340), pw / 2 + (small ? 10 : 40)};
    const int32_t rows[2] = {ph - (small ? 150 : 170), ph - (small ? 80 : 100)};
    for (int32_t k = 0; k < 4; ++k) {
        const MainButton& b = kMainButtons[k];
        auto* button = new HoverButton;
        button->init(&picture, columns[k / 2], rows[k % 2], b.command, b.picture, kButtonStyle, helpLine(),
                     b.helpText);
        button->setClickSound(b.clickSound);
    }
}

void GameShell::showEmailNotice() {
    Application* app = Application::instance();
    const uint16_t frame = app->packColour(150, 0, 0);
    auto* notice = new ClickCloseWindow(*this);
    notice->placeModal(nullptr, -1, -1, 490, 150);
    notice->setFillColour(app->packColour(0, 0, 0));
    constexpr int32_t kEdge = 10;
    addInsideFrame(*notice, kEdge, frame);
    const int32_t w = notice->width();
    for (const auto& [y, text] : kNoticeLines) {
        auto* line = new TextView;
        // Starting at 20 and 40 narrower than the window, each line keeps 20 free on both sides:
        // 450 wide in a window of 490.
        line->initWithResource(notice, 20, y, w - 40, text);
        line->setAlignment(0);
    }
}
