/*
 * Builds the view shown when a battle ends and manages its life on the battle screen. The screen
 * keeps the view behind a ViewWatch, so code here reaches it through resultsView() and must accept
 * null. Opening takes down an earlier results view before a new one is built under the root.
 */
#include "battle/screen/ResultsView.h"

#include "app/Application.h"
#include "app/PictureView.h"
#include "app/StripButton.h"
#include "app/TextView.h"
#include "app/toolkit/Rect.h"
#include "battle/BattleResults.h"
#include "battle/screen/BattleScreen.h"

namespace {

/// The buttons' strips: two frames, normal and pressed.
constexpr int32_t kTwoFrameStyle = 0;
constexpr int32_t kCentred = 0;
constexpr int32_t kCentredPlace = -1;

StripButton* addButton(View* parent, int32_t x, int32_t command, int32_t picture) {
    auto* button = new StripButton;
    button->init(parent, x, kResultsButtonY, command, picture, kTwoFrameStyle);
    button->setClickSound(static_cast<int16_t>(kResultsClickSound));
    return button;
}

}  // namespace

void ResultsView::init(View* parent, const ResultsSheet& sheet) {
    place(parent, kCentredPlace, kCentredPlace, kResultsWidth, kResultsHeight);
    setFillColour(Application::whitePixel());
    auto* title = new PictureView;
    title->init(this, 0, kResultsTitleY, kResultsTitlePicture);
    Rect centred = title->frame();  // screen coordinates: moved by the share of the width it leaves
    // A title 400 wide in the 640 wide view moves right by 120.
    rectOffset(centred, (kResultsWidth - title->width()) / 2, 0);
    title->setFrame(centred);
    for (const ResultsLine& line : sheet.lines) {
        auto* text = new TextView;
        text->init(this, line.boxLeft(), line.y(), line.width, line.text.c_str());
        text->setAlignment(kCentred);
        text->setColour(0, 0, 0);
        text->drawBackground = false;
    }
    // Without the look button, the go-on button keeps its place.
    if (sheet.offersLook) {
        addButton(this, kResultsLookX, kCommandLookAtBattlefield, kResultsLookPicture);
    }
    addButton(this, kResultsGoOnX, kCommandGoOn, kResultsGoOnPicture);
}

// The parent is detached and repainted first, and the application forgets the view before it can
// be deleted. Destruction happens here unless the application accepts the view for deferral, so
// callers must not use the pointer afterwards.
void disposeView(View* view) {
    if (View* parent = view->parent()) {
        parent->removeChild(view);
        parent->invalidate();
    }
    Application* app = Application::instance();
    if (app != nullptr) {
        app->forgetView(view);
    }
    if (app == nullptr || !app->deferDelete(view)) {
        view->destroy();
    }
}

void BattleScreen::openResultsView(const ResultsSheet& sheet) {
    Application* app = Application::instance();
    if (app == nullptr) {
        return;
    }
    // Only the old view is taken down here; the watch on it is replaced once the new view is
    // built.
    if (View* old = resultsView()) {
        disposeView(old);
    }
    app->refreshScreen(false);
    auto* view = new ResultsView;
    view->init(nullptr, sheet);
    results_ = std::make_unique<ViewWatch>(view);
}

void BattleScreen::showResultsView(bool shown) {
    if (View* view = resultsView()) {
        view->setVisible(shown);
        if (Application* app = Application::instance()) {
            app->refreshScreen(false);
        }
    }
}

View* BattleScreen::resultsView() const {
    // Null covers both cases: no results view opened yet, and a watch that no longer holds one.
    return results_ != nullptr ? results_->get() : nullptr;
}
