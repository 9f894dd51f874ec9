#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/View.h"
#include "app/toolkit/PString.h"

class PopupList;

/// A one-line box showing the current choice of a short list; a click opens the list over it, and a
/// choice sends the menu's command up the view tree.
class PopupMenu : public View {
public:
    static constexpr int32_t kHeight = 17;

    PopupMenu() = default;
    /// Closes a list still open.
    ~PopupMenu() override;

    /// Copies the count texts and places the box as wide as the widest text needs, kept inside the parent;
    /// the choice is limited to the items.
    void init(View* parent, int32_t x, int32_t y, int32_t count, const char* const* strings,
              int32_t selected);
    /// Out-of-range indexes are ignored.
    void setItemEnabled(int32_t i, bool on);
    /// False for an index out of range.
    bool isItemEnabled(int32_t i) const;
    /// Null for an index out of range.
    const char* itemText(int32_t i) const;
    /// Makes item i (limited to the items) the choice when it is enabled.
    void select(int32_t i);
    /// The command to the parent, when one is set (above 0).
    void sendCommand();
    void setCommand(int32_t id) { commandId_ = id; }
    int32_t commandId() const { return commandId_; }
    int32_t selectedIndex() const { return selectedIndex_; }
    int32_t itemCount() const { return static_cast<int32_t>(items_.size()); }
    /// The list while it is open, else null.
    PopupList* openList() const { return list_; }
    /// A list of this menu was destroyed.
    void listClosed(const PopupList* list) {
        if (list_ == list) {
            list_ = nullptr;
        }
    }

    void draw() override;
    /// Opens the list with the current choice under the pointer.
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

private:
    std::vector<std::unique_ptr<PString255>> items_;
    std::vector<uint8_t> itemEnabled_;
    int32_t selectedIndex_ = 0;
    int32_t commandId_ = -1;
    PopupList* list_ = nullptr;  // owned by the root view while open
};

/// The open list of a pop-up menu: modal, one 15-pixel row per item, the hovered row highlighted.
class PopupList : public View {
public:
    static constexpr int32_t kRowHeight = 15;

    PopupList() = default;
    /// Tells the menu it is closed.
    ~PopupList() override;

    /// Places the list in screen coordinates under the root view, kept on the screen, and makes it modal.
    void init(PopupMenu* menu, int32_t x, int32_t y, int32_t width, int32_t height, int32_t hoverRow);
    /// The row under a y of the list, limited to the items.
    int32_t rowAt(int32_t y) const;
    int32_t hoverRow() const { return hoverRow_; }
    void forgetMenu() { menu_ = nullptr; }

    void draw() override;
    /// The row under the pointer becomes the highlight when it is enabled.
    void mouseMoved(int32_t x, int32_t y) override;
    /// Chooses the row (a disabled one keeps the old choice), closes the list and sends the command.
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    /// Closes the list; nothing is chosen.
    void clickOutside() override;

private:
    PopupMenu* menu_ = nullptr;  // not owned
    int32_t hoverRow_ = 0;
};
