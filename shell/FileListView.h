#pragma once
#include <array>
#include <cstdint>

#include "app/RadioButton.h"
#include "app/StripButton.h"
#include "app/View.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/PointerList.h"

class FileEntry;
class FileStream;
class FileSummary;
class Folders;
class Picture;

/// Reads the entry's header into a new summary appended to summaries; true when the entry is to be left
/// out (the file does not open or its header is refused).
bool summariseEntry(const Folders& folders, const FileEntry& entry, OrderedPointerList& summaries);

/// The game selection list: the battle and operation files of "Saved Games" and then "Scenarios", a page
/// at a time, under two tabs; the battles tab begins with the quick-battle row.
class FileListView : public View {
public:
    static constexpr int32_t kBattlesTab = 0;
    static constexpr int32_t kOperationsTab = 1;
    static constexpr int32_t kRowHeight = 24;

    FileListView() = default;
    /// Gives the pictures back.
    ~FileListView() override;

    /// Lays the list out in the parent for the screen's size class, reads every file header under the
    /// program folder and selects the first rows.
    void init(View* parent, const Folders& folders, int32_t sizeClass);
    /// The chosen row's file read in the header-compressed mode; quickBattle says the quick-battle row was
    /// chosen. Null for the quick-battle row, no selection, or a file that does not open. The caller owns it.
    FileStream* openSelected(bool& quickBattle) const;

    int32_t tab() const;
    int32_t selectedRow() const { return selected_[static_cast<size_t>(tab())]; }
    int32_t page() const { return page_[static_cast<size_t>(tab())]; }
    int32_t pageCount() const;
    int32_t rowsPerPage() const { return rowsPerPage_; }
    /// The tab's files in list order, and the summary of entry i.
    const OrderedPointerList& entries(int32_t tab) const { return entries_[static_cast<size_t>(tab)]; }
    const FileSummary* summary(int32_t tab, int32_t i) const;
    /// The row's first text: the file's name without its extension, cut to its last 27 characters.
    static void rowName(const FileEntry& entry, PString& out);
    /// The row's second text: "Saved Game", or the turns or battles left and the size's name.
    void rowLength(const FileSummary& summary, PString& out) const;
    /// The flag cell for a side's country code; a code outside 0-18 takes the side's own.
    static int32_t flagCell(int32_t side, int32_t countryCode);
    /// The size name's index (0 "Tiny" to 4 "Huge") for a unit count.
    static int32_t sizeIndex(int32_t unitCount);
    StripButton* deleteButton() const { return deleteButton_; }
    StripButton* pageUpButton() const { return pageUpButton_; }
    StripButton* pageDownButton() const { return pageDownButton_; }
    GroupButton* tabButton(int32_t tab) const { return tabButtons_[static_cast<size_t>(tab)]; }

    void draw() override;
    /// The tabs (63, 64), the page buttons (65, 66) and delete (67); other ids go up.
    void handleCommand(int32_t command) override;
    /// Selects the row hit; a double click plays it.
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

private:
    /// Rows of the tab: its entries, plus the quick-battle row in the battles tab.
    int32_t rowCount(int32_t tab) const;
    /// The entry index of the tab's row; -1 for the quick-battle row or none.
    int32_t entryOfRow(int32_t tab, int32_t row) const;
    void drawRow(int32_t index);
    /// Queues one row of the page (0 the top one) for painting.
    void invalidateRow(int32_t row);
    void updateDeleteButton();
    void updatePageButtons();
    void deleteSelected();

    // The controls are children, which the view destroys.
    StripButton* deleteButton_ = nullptr;
    Picture* topPicture_ = nullptr;  // owned, like the three below
    Picture* rowPicture_ = nullptr;
    Picture* bottomPicture_ = nullptr;
    Picture* flagsPicture_ = nullptr;
    StripButton* pageUpButton_ = nullptr;
    StripButton* pageDownButton_ = nullptr;
    RadioGroup tabs_;  // destroyed before the children, which then forget it
    std::array<GroupButton*, 2> tabButtons_{};
    std::array<OrderedPointerList, 2> entries_;    // of FileEntry, owned
    std::array<OrderedPointerList, 2> summaries_;  // of FileSummary, owned; summary i is entry i's
    std::array<int32_t, 2> savedGameEntries_{};    // the tab's first entries, listed from "Saved Games"
    std::array<int32_t, 2> selected_{-1, -1};
    std::array<int32_t, 2> page_{};
    int32_t rowCounter_ = 0;
    int32_t rowsPerPage_ = 8;
    int32_t sizeClass_ = 0;
    std::array<PString31, 5> sizeNames_;
    PString15 turnsText_;
    PString15 battlesText_;
    PString15 savedGameText_;
    PString15 commaText_;
    PString63 quickTitle_;
    PString63 quickText_;
};
