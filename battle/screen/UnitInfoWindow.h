#pragma once
#include <cstdint>

#include "app/View.h"

class Picture;
class Unit;

/// The unit information window over the battle view's top left corner: the selected unit's title, then
/// its data sheet or, after the page button (command 16), its kills page.
class UnitInfoWindow : public View {
public:
    static constexpr int32_t kWidth = 402;
    static constexpr int32_t kHeight = 390;
    /// The page button's face and place.
    static constexpr int32_t kPagePicture = 10037;
    static constexpr int32_t kPageX = 348;
    static constexpr int32_t kPageY = 16;
    static constexpr int32_t kPageWidth = 52;
    static constexpr int32_t kPageHeight = 36;
    static constexpr int32_t kPageCommand = 16;

    UnitInfoWindow() = default;
    /// Lets go of the page button's face.
    ~UnitInfoWindow() override;

    /// Places the window at the parent's corner showing the unit's data sheet, with its page button.
    void init(View* parent, Unit* unit);
    /// Shows another unit.
    void setUnit(Unit* unit);
    /// Flips between the data sheet and the kills page.
    void togglePage();
    void draw() override;

    Unit* unit() const { return unit_; }
    bool showsKills() const { return showKills_; }

private:
    Unit* unit_ = nullptr;  // not owned
    bool showKills_ = false;
    Picture* pageFace_ = nullptr;  // owned; null when missing
};
