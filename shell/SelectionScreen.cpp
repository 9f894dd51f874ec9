/*
 * Fills the shell's main picture with either the saved-game selection or the multiplayer menu.
 * Both builders do nothing without a main picture; otherwise they set the base text of the help
 * line, empty the picture and add their own views, with the buttons made from ScreenButton
 * records. The selection screen also puts up a notice before it builds the file list, then keeps
 * the list in a ViewWatch for fileList() to hand out.
 */
#include <memory>

#include "app/Application.h"
#include "app/PictureView.h"
#include "app/TextView.h"
#include "app/toolkit/Folders.h"
#include "shell/FileListView.h"
#include "shell/GameShell.h"
#include "shell/MainScreen.h"

namespace {

constexpr int32_t kSelectionTitle = 1501;
constexpr int32_t kMultiplayerTitle = 1502;
constexpr int32_t kScanningText = 1533;
constexpr int32_t kButtonStyle = 3;
constexpr int16_t kButtonClick = 152;

struct ScreenButton {
    int32_t command;
    int32_t picture;
    int32_t helpText;
};
constexpr ScreenButton kBackButton{60, 11206, 1525};
constexpr ScreenButton kPlayButton{59, 11205, 1526};
constexpr ScreenButton kEmailButton{61, 11207, 1527};
constexpr ScreenButton kNetworkButton{62, 11208, 1528};

void addButton(PictureView& picture, HelpLine* line, int32_t x, int32_t y, const ScreenButton& b) {
    auto* button = new HoverButton;
    button->init(&picture, x, y, b.command, b.picture, kButtonStyle, line, b.helpText);
    button->setClickSound(kButtonClick);
}

/// The red-framed notice that stays on the screen while the folders are read.
void showScanningNotice(PictureView& picture) {
    Application* app = Application::instance();
    // The notice lives only until this function returns; what stays visible afterwards is the
    // image that redraw() has drawn, so that call must come last.
    auto notice = std::make_unique<View>();
    notice->place(&picture, -1, -1, 300, 34);
    notice->setFillColour(app->packColour(255, 0, 0));
    // The black box is 12 smaller than the red one in both directions, which leaves the red
    // showing as a frame.
    auto* inside = new View;
    inside->place(notice.get(), -1, -1, 288, 22);
    inside->setFillColour(app->packColour(0, 0, 0));
    auto* text = new TextView;
    text->initWithResource(inside, -1, 4, 260, kScanningText);
    text->setAlignment(0);
    app->redraw();
}

}  // namespace

FileListView* GameShell::fileList() const {
    // The cast is unchecked, so fileList_ may only ever watch a FileListView. The result is null
    // before the first list is built.
    return fileList_ ? static_cast<FileListView*>(fileList_->get()) : nullptr;
}

void GameShell::buildGameSelectionScreen() {
    PictureView* picture = mainPicture();
    if (picture == nullptr) {
        return;
    }
    if (HelpLine* line = helpLine()) {
        line->setBaseText(kSelectionTitle);
    }
    picture->removeAllChildren();
    showScanningNotice(*picture);
    PString255 folder;
    Application::instance()->dataPath(folder);
    auto* list = new FileListView;
    list->init(picture, Folders(folder.view()), screenSizeClass_);
    fileList_ = std::make_unique<ViewWatch>(list);
    const int32_t pw = picture->width();
    const int32_t ph = picture->height();
    // On a picture 640 wide the two buttons start at x 3 and x 337.
    addButton(*picture, helpLine(), pw / 2 - 317, ph - 90, kBackButton);
    addButton(*picture, helpLine(), pw / 2 + 17, ph - 90, kPlayButton);
}

void GameShell::buildMultiplayerScreen() {
    PictureView* picture = mainPicture();
    if (picture == nullptr) {
        return;
    }
    if (HelpLine* line = helpLine()) {
        line->setBaseText(kMultiplayerTitle);
    }
    picture->removeAllChildren();
    const int32_t x = picture->width() / 2 - 150;
    // Size class 0 puts the first button at y 210 and the second at 280; class 1 gives 320 and
    // 390.
    const int32_t y = 210 + 110 * screenSizeClass_;
    addButton(*picture, helpLine(), x, y, kEmailButton);
    addButton(*picture, helpLine(), x, y + 70, kNetworkButton);
    addButton(*picture, helpLine(), x, picture->height() - 90, kBackButton);
}
