/*
 * Shows the current choice in a box and, on a click, opens a modal list over it. The list reads
 * texts, enabled flags and the choice from the menu and keeps only its own hovered row. A click in
 * the list goes through rowAt to select, then closes the list and has the menu send its command.
 * Menu and list point at each other, so whichever is destroyed first clears the other's pointer.
 */
#include "app/PopupMenu.h"

#include <algorithm>

#include "app/Application.h"

namespace {

constexpr int32_t kTextFont = 0;
constexpr int32_t kTextLeft = 22;
constexpr int32_t kTextMargin = 26;
constexpr int32_t kMenuBaseline = 13;
constexpr int32_t kRowBaseline = 12;
constexpr int32_t kTriangleLines = 5;
constexpr uint8_t kDisabledGrey = 145;

/// A solid triangle of five one-pixel lines, 9 pixels at its base, pointing down (lines run across) or
/// right (lines run down).
void drawTriangle(View& view, int32_t x, int32_t y, bool pointsDown) {
    uint16_t black = Application::blackPixel();
    for (int32_t k = 0; k < kTriangleLines; ++k) {
        // Each line is two pixels shorter than the one before: the offset of its last pixel runs
        // 8, 6, 4, 2, 0, so the lengths are 9, 7, 5, 3 and 1.
        int32_t last = 9 - 2 * k - 1;
        if (pointsDown) {
            view.fillRect({x + k, y + k, x + k + last, y + k}, black);
        } else {
            view.fillRect({x + k, y + k, x + k, y + k + last}, black);
        }
    }
}

/// Moves a span to start within 0 .. limit - size (at 0 when it does not fit).
int32_t keepInside(int32_t start, int32_t size, int32_t limit) {
    start = std::max(start, 0);
    if (start + size > limit) {
        // A span larger than the limit gets a negative start: size 400 in 300 gives -100.
        // PopupList::init tests for that sign to detect a list taller than the screen.
        start = limit - size;
    }
    return start;
}

}  // namespace

PopupMenu::~PopupMenu() {
    if (list_ == nullptr) {
        return;
    }
    // Cuts the list's pointer back first, so its destructor does not call listClosed on a menu
    // that is being destroyed.
    list_->forgetMenu();
    // While the root view tears down all its children, it destroys the list itself.
    View* holder = list_->parent();
    if (holder == nullptr || !holder->isClosing()) {
        list_->destroy();
    }
}

void PopupMenu::init(View* parent, int32_t x, int32_t y, int32_t count, const char* const* strings,
                     int32_t selected) {
    count = strings != nullptr ? std::max(count, 0) : 0;
    items_.clear();
    int32_t widest = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<PString255>();
        item->assign(strings[i]);
        widest = std::max(widest, textWidth(item->cString(), kTextFont));
        items_.push_back(std::move(item));
    }
    itemEnabled_.assign(items_.size(), 1);
    // With no items the upper bound is held at 0, which keeps the clamp range valid; the index is
    // then 0 although itemText(0) is null.
    selectedIndex_ = std::clamp(selected, 0, std::max(count - 1, 0));
    // Clears any earlier command, so setCommand has to come after init.
    commandId_ = -1;
    int32_t width = widest + kTextMargin;
    // Without a parent the root view supplies the limits, while place still receives the null
    // parent.
    View* inside = parent != nullptr ? parent : Application::instance()->rootView();
    if (inside != nullptr) {
        x = keepInside(x, width, inside->width());
        y = keepInside(y, kHeight, inside->height());
    }
    place(parent, x, y, width, kHeight);
    setFillColour(Application::whitePixel());
}

void PopupMenu::setItemEnabled(int32_t i, bool on) {
    if (i >= 0 && i < itemCount()) {
        itemEnabled_[static_cast<size_t>(i)] = on ? 1 : 0;
    }
}

bool PopupMenu::isItemEnabled(int32_t i) const {
    return i >= 0 && i < itemCount() && itemEnabled_[static_cast<size_t>(i)] != 0;
}

const char* PopupMenu::itemText(int32_t i) const {
    return i >= 0 && i < itemCount() ? items_[static_cast<size_t>(i)]->cString() : nullptr;
}

void PopupMenu::select(int32_t i) {
    i = std::clamp(i, 0, std::max(itemCount() - 1, 0));
    if (i != selectedIndex_ && isItemEnabled(i)) {
        selectedIndex_ = i;
        invalidate();
    }
}

void PopupMenu::sendCommand() {
    if (commandId_ > 0) {
        handleCommand(commandId_);
    }
}

void PopupMenu::draw() {
    View::draw();
    frameRect(localBounds(), Application::blackPixel());
    drawText(itemText(selectedIndex_), kTextLeft, kMenuBaseline, -1, kTextFont, 0, 0, 0);
    drawTriangle(*this, 5, 6, true);
}

void PopupMenu::mouseDown(int32_t, int32_t, bool, bool, bool) {
    // One list at a time, and none for an empty menu.
    if (list_ != nullptr || items_.empty()) {
        return;
    }
    // The current choice's row lies over the menu's own text.
    int32_t top = frame().top - selectedIndex_ * PopupList::kRowHeight + 1;
    list_ = new PopupList;
    // With the box top at 100 and choice 2 the list starts at 71. Row 2 then has its baseline at
    // 71 + 30 + 12 = 113, equal to the box's own 100 + 13. The 2 extra pixels of height are for
    // the border lines.
    list_->init(this, frame().left, top, width(), itemCount() * PopupList::kRowHeight + 2, selectedIndex_);
}

PopupList::~PopupList() {
    if (menu_ != nullptr) {
        menu_->listClosed(this);
    }
}

void PopupList::init(PopupMenu* menu, int32_t x, int32_t y, int32_t width, int32_t height, int32_t hoverRow) {
    menu_ = menu;
    hoverRow_ = hoverRow;
    int32_t screenHeight = Application::instance()->screenHeight();
    y = keepInside(y, height, screenHeight);
    if (y < 0) {
        y = 0;
        height = screenHeight;
    }
    place(nullptr, x, y, width, height);
    setFillColour(Application::whitePixel());
    makeModal();
}

int32_t PopupList::rowAt(int32_t y) const {
    int32_t last = menu_ != nullptr ? menu_->itemCount() - 1 : 0;
    // The 1 skips the top border: y 16 to 30 is row 1. With 4 items the bottom border at y 61
    // computes to row 4 and is limited to 3.
    return std::clamp((y - 1) / kRowHeight, 0, std::max(last, 0));
}

void PopupList::draw() {
    View::draw();
    frameRect(localBounds(), Application::blackPixel());
    if (menu_ == nullptr) {
        return;
    }
    int32_t last = menu_->itemCount() - 1;
    for (int32_t i = last; i >= 0; --i) {
        int32_t y0 = kRowHeight * i;
        if (i == hoverRow_) {
            // A middle row's highlight covers the same lines that rowAt assigns to it, 16 to 30
            // for row 1. The first and last rows also cover the border line next to them.
            int32_t top = i == 0 ? 0 : y0 + 1;
            int32_t bottom = i == last ? height() : y0 + kRowHeight + 1;
            fillRect({1, top, width() - 2, bottom - 1}, Application::instance()->packColour(0, 230, 255));
        }
        if (i == menu_->selectedIndex()) {
            drawTriangle(*this, 5, y0 + 3, false);
        }
        uint8_t grey = menu_->isItemEnabled(i) ? 0 : kDisabledGrey;
        drawText(menu_->itemText(i), kTextLeft, y0 + kRowBaseline, -1, kTextFont, grey, grey, grey);
    }
}

void PopupList::mouseMoved(int32_t x, int32_t y) {
    if (menu_ == nullptr || !containsLocal(x, y)) {
        return;
    }
    int32_t row = rowAt(y);
    // Over a disabled row the highlight stays on the last enabled row passed.
    if (row != hoverRow_ && menu_->isItemEnabled(row)) {
        hoverRow_ = row;
        invalidate();
    }
}

void PopupList::mouseDown(int32_t, int32_t y, bool, bool, bool) {
    // Copied because this list's members must not be read after destroy(). The command goes out
    // last, and also when the clicked row was disabled or already the choice.
    PopupMenu* menu = menu_;
    if (menu != nullptr) {
        menu->select(rowAt(y));
    }
    destroy();
    if (menu != nullptr) {
        menu->sendCommand();
    }
}

void PopupList::clickOutside() {
    destroy();
}
