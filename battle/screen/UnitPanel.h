#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/View.h"

class Battle;
class Picture;
class Unit;

/// The unit panel at the left of the bottom bar (365 x 84): the battle's summary while no unit is selected
/// (its key help button opens the list of the battle keys), else what the viewing player may know of the
/// selected unit, mostly as pictures.
class UnitPanel : public View {
public:
    static constexpr int32_t kWidth = 365;
    static constexpr int32_t kHeight = 84;
    /// Picture slots loaded with the panel, and the unit icons loaded on demand (icon k is 1100 + k).
    static constexpr int32_t kSlots = 69;
    static constexpr int32_t kIcons = 27;
    static constexpr int32_t kFirstIcon = 1100;

    /// One thing the panel draws: a picture (its number) or a text, at a point of the panel. A picture is
    /// placed by its top left corner unless centred on x; a text's y is its baseline.
    struct Item {
        int32_t picture = 0;  ///< 0 for a text
        std::string text;
        int32_t x = 0;
        int32_t y = 0;
        int32_t alignment = -1;  ///< a text's: < 0 left, 0 centred, > 0 right of x; a picture's: 0 centred
        bool operator==(const Item&) const = default;
    };

    UnitPanel() = default;
    /// Releases every picture.
    ~UnitPanel() override;
    UnitPanel(const UnitPanel&) = delete;
    UnitPanel& operator=(const UnitPanel&) = delete;

    /// Places the panel at (0, 6) in the parent, loads its pictures and the icons of every unit of the
    /// battle and of the reinforcements waiting.
    void init(View* parent);
    /// The sides' score fractions (0-1) become the percentages shown; the panel is drawn again.
    void setScoreShares(float axis, float allied);
    float scoreShare(int32_t side) const { return scoreShares_[static_cast<size_t>(side & 1)]; }

    /// What the panel draws now: the summary or the selected unit's view.
    std::vector<Item> layout() const;
    /// Whether the last draw (or layout) showed the summary.
    bool summaryShown() const { return summaryShown_; }

    /// The picture of a slot's table entry, 0 for an index outside the table: the flag of a nationality
    /// (0-5), the men of a nationality, experience (0-5), fatigue (0-4), suppression state (0-7).
    static int32_t flagPicture(int32_t nationality);
    static int32_t menPicture(int32_t nationality);
    static int32_t experiencePicture(int32_t experience);
    static int32_t fatiguePicture(int32_t fatigue);
    static int32_t suppressionPicture(int32_t state);
    /// Icon k's picture, 0 outside the 27 icons.
    static int32_t iconPicture(int32_t icon);

    /// Whether a press at the panel's point opens the key help: with the summary shown (no unit selected),
    /// inside (103, 65)-(182, 84).
    bool opensKeyHelpAt(int32_t x, int32_t y) const;
    void draw() override;
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

    /// A loaded picture of the panel or an icon, null when it is not loaded.
    const Picture* picture(int32_t number) const;

private:
    void loadIconsOf(Unit& unit);
    void summary(const Battle& battle, std::vector<Item>& items) const;
    void unitView(const Battle& battle, Unit& unit, std::vector<Item>& items) const;

    std::array<Picture*, kSlots> slots_{};  // owned
    std::array<Picture*, kIcons> icons_{};  // owned
    std::array<float, 2> scoreShares_{};
    mutable bool summaryShown_ = true;
};
