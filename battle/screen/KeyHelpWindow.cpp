/*
 * Shows the battle screen's key list as a window that a click closes. The texts come from the
 * string table by computed id, so the layout is fixed here and the wording is not. The map's
 * `keyboardHelpOpen` flag links opening and closing: `openKeyHelp` refuses while it is set, and
 * both the click and the destructor clear it.
 */
#include "battle/screen/KeyHelpWindow.h"

#include "app/Application.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "map/Battlefield.h"

namespace {

constexpr int32_t kFont = 2;
constexpr int32_t kLeftAligned = -1;
constexpr int32_t kCentred = 0;
constexpr int32_t kColumnX = 4;
constexpr int32_t kColumnStep = 341;
constexpr int32_t kFirstBaseline = 10;
constexpr int32_t kRowStep = 13;
constexpr int32_t kClosingX = 310;
// The last row's baseline is 10 + 13 * 21 = 283, so the closing line stands 30 pixels below it.
constexpr int32_t kClosingBaseline = 313;
constexpr int32_t kColumnIdStep = 50;

Battlefield* battleMap() {
    Battle* battle = Battle::instance();
    return battle != nullptr ? battle->battlefield : nullptr;
}

}  // namespace

KeyHelpWindow::~KeyHelpWindow() {
    if (Battlefield* map = battleMap()) {
        map->battleScreen.keyboardHelpOpen = 0;
    }
}

void KeyHelpWindow::placeCentred(View* parent) {
    // In a parent of 800 x 600 the window lands at x = 90 and y = 2 * 278 / 3 = 185, rounded down.
    place(parent, (parent->width() - kWidth) / 2, 2 * (parent->height() - kHeight) / 3, kWidth, kHeight);
}

void KeyHelpWindow::draw() {
    View::draw();
    PStringOf<255> text;
    for (int32_t column = 0; column < 2; ++column) {
        for (int32_t row = 0; row < kRows; ++row) {
            // Row 5 of the right column has the id 1200 + 50 + 5 = 1255. An empty string leaves
            // its row blank without moving the others.
            text.loadResource(kLeftColumn + kColumnIdStep * column + row);
            if (text.length() > 0) {
                drawText(text.cString(), kColumnX + kColumnStep * column, kFirstBaseline + kRowStep * row,
                         kLeftAligned, kFont, 255, 255, 255);
            }
        }
    }
    text.loadResource(kClosingLine);
    drawText(text.cString(), kClosingX, kClosingBaseline, kCentred, kFont, 255, 80, 80);
}

void KeyHelpWindow::mouseDown(int32_t, int32_t, bool, bool, bool) {
    // Closed from inside its own handler: it leaves the tree now and goes once the event is handled.
    setVisible(false);
    if (View* parent = this->parent()) {
        parent->removeChild(this);
        parent->invalidate();
    }
    Application* app = Application::instance();
    if (app != nullptr) {
        app->forgetView(this);
    }
    if (Battlefield* map = battleMap()) {
        map->battleScreen.keyboardHelpOpen = 0;
    }
    // Without an application, or when it does not take the window for later deletion, the window
    // is destroyed here; nothing of it may be touched after that.
    if (app == nullptr || !app->deferDelete(this)) {
        destroy();
    }
}

void openKeyHelp() {
    Battlefield* map = battleMap();
    if (map == nullptr || map->battleScreen.battleView == nullptr || map->battleScreen.keyboardHelpOpen != 0) {
        return;
    }
    map->battleScreen.keyboardHelpOpen = 1;
    auto* window = new KeyHelpWindow;
    window->placeCentred(static_cast<View*>(map->battleScreen.battleView));
    window->invalidate();
}
