/*
 * Opens, refreshes, pages and closes the information window for the battle screen, and draws it.
 * The screen reaches the window through info_, a ViewWatch, so each action first asks infoWindow()
 * and takes null to mean that none is open. The texts come fresh from unitInfoLines on each draw,
 * so a change of unit or page needs no more than invalidate(). The unit is borrowed;
 * forgetInfoUnit closes the window when it still shows the unit being dropped.
 */
#include "battle/screen/UnitInfoWindow.h"

#include <memory>

#include "app/Application.h"
#include "app/PushButton.h"
#include "battle/Battle.h"
#include "battle/screen/BattleScreen.h"
#include "battle/screen/ResultsView.h"
#include "battle/screen/UnitInfoSheet.h"
#include "engine/Picture.h"
#include "map/Battlefield.h"

UnitInfoWindow::~UnitInfoWindow() {
    if (pageFace_ != nullptr) {
        pageFace_->destroy();
    }
}

void UnitInfoWindow::init(View* parent, Unit* unit) {
    place(parent, 0, 0, kWidth, kHeight);
    unit_ = unit;
    auto* button = new PushButton;
    button->init(0, this, kPageX, kPageY, kPageWidth, kPageHeight, kPageCommand);
    button->setTransparent(true);  // the window draws the face under it
    // Without an application pageFace_ stays null; draw() then leaves the face out, while the
    // transparent button is still there to be clicked.
    if (Application* app = Application::instance()) {
        pageFace_ = app->tryNewPicture(Picture::kPanelPicture, kPagePicture);
    }
    showKills_ = false;
}

void UnitInfoWindow::setUnit(Unit* unit) {
    unit_ = unit;
    invalidate();
}

void UnitInfoWindow::togglePage() {
    showKills_ = !showKills_;
    invalidate();
}

void UnitInfoWindow::draw() {
    View::draw();
    if (pageFace_ != nullptr) {
        drawPicture(pageFace_, kPageX, kPageY);
    }
    if (unit_ == nullptr) {
        return;
    }
    for (const InfoLine& line : unitInfoLines(*unit_, showKills_)) {
        drawText(line.text.c_str(), line.x, line.y, line.alignment, line.font, line.red, line.green, line.blue);
    }
}

// --- The window on the battle screen ----------------------------------------------------------------------

UnitInfoWindow* BattleScreen::infoWindow() const {
    // Null both when no watch was made and when the watch no longer holds a view.
    return info_ != nullptr ? static_cast<UnitInfoWindow*>(info_->get()) : nullptr;
}

void BattleScreen::toggleUnitInfoWindow() {
    if (infoWindow() != nullptr) {
        closeUnitInfoWindow();
        return;
    }
    Battle* battle = Battle::instance();
    if (battle == nullptr || battle->selectedUnit == nullptr || battle->battlefield == nullptr ||
        battle->battlefield->battleScreen.battleView == nullptr) {
        return;
    }
    auto* window = new UnitInfoWindow;
    window->init(static_cast<View*>(battle->battlefield->battleScreen.battleView), battle->selectedUnit);
    info_ = std::make_unique<ViewWatch>(window);
}

void BattleScreen::closeUnitInfoWindow() {
    if (UnitInfoWindow* window = infoWindow()) {
        // The watch goes first, so infoWindow() already answers null while the window is being
        // disposed of.
        info_.reset();
        disposeView(window);
    }
}

void BattleScreen::refreshUnitInfoWindow() {
    UnitInfoWindow* window = infoWindow();
    if (window == nullptr) {
        return;
    }
    Battle* battle = Battle::instance();
    // With no selection left the window closes, rather than keep a pointer to the earlier unit.
    if (battle == nullptr || battle->selectedUnit == nullptr) {
        closeUnitInfoWindow();
    } else {
        window->setUnit(battle->selectedUnit);
    }
}

void BattleScreen::turnUnitInfoPage() {
    if (UnitInfoWindow* window = infoWindow()) {
        window->togglePage();
    }
}

void BattleScreen::forgetInfoUnit(const Unit* unit) {
    if (UnitInfoWindow* window = infoWindow(); window != nullptr && window->unit() == unit) {
        closeUnitInfoWindow();
    }
}
