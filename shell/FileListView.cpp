/*
 * Shows the saved games and scenarios in a paged list under two tabs and lets the player choose,
 * play or delete one. init reads each listed file's header through summariseEntry and builds two
 * parallel lists per tab, entries and summaries, in which one index means one file. Drawing,
 * clicks and commands work in row numbers, which entryOfRow turns into entry indexes, because the
 * battles tab has one extra row in front. Page and selection are kept per tab, and tab() decides
 * which pair is in use. The delete and page buttons mirror that state, so they are refreshed after
 * it changes.
 */
#include "shell/FileListView.h"

#include <algorithm>
#include <memory>

#include "app/Application.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Folders.h"
#include "engine/Picture.h"
#include "engine/SoundManager.h"
#include "platform/Files.h"
#include "shell/FileSummary.h"
#include "shell/GameFile.h"

namespace {

constexpr int32_t kCommandPlay = 59;
constexpr int32_t kCommandBattlesTab = 63;
constexpr int32_t kCommandOperationsTab = 64;
constexpr int32_t kCommandPageUp = 65;
constexpr int32_t kCommandPageDown = 66;
constexpr int32_t kCommandDelete = 67;
constexpr int32_t kTopHeight = 62;
constexpr int32_t kFirstRowTop = 65;
constexpr int32_t kShownNameLength = 27;
constexpr int32_t kFlagCell = 20;
/// Room kept at the right of a row for its two flag cells, the leftmost 66 pixels in from the edge.
constexpr int32_t kFlagsLeft = 70;
constexpr int16_t kPageSound = 150;
constexpr int16_t kTabSound = 151;
constexpr int16_t kPlaySound = 152;
constexpr int32_t kSizeNameTexts = 1560;
// Upper bounds that still belong to their class: 35 units give index 0, 36 give 1, 250 give 3 and
// 251 give 4. Four limits therefore make five classes, one for each element of sizeNames_.
constexpr int32_t kSizeLimits[] = {35, 80, 150, 250};
// Indexed by country code; the value is the cell's place in the flag strip. Code 3 gives cell 5,
// cut from x 100 to 120. The table must hold kCountryCodes values, since flagCell checks a code
// against that count alone.
constexpr int32_t kFlagCells[] = {1, 6, 1, 5, 7, 5, 2, 9, 8, 2, 10, 11, 0, 0, 4, 12, 4, 3, 3};
constexpr int32_t kCountryCodes = 19;

void playSound(int32_t number) {
    if (SoundManager* sound = SoundManager::instance()) {
        sound->playSound(number, 0);
    }
}

Picture* loadPicture(int32_t number) {
    Application* app = Application::instance();
    return app != nullptr ? app->newPicture(Picture::kScreenPicture, number) : nullptr;
}

// Takes the pointer by reference and leaves it null, so a second call does nothing.
void givePictureBack(Picture*& picture) {
    if (picture != nullptr) {
        picture->destroy();
        picture = nullptr;
    }
}

}  // namespace

// Works as the removal test in init, where true drops the entry. The header read also deletes the
// battle and operation in memory, because readGameFile starts with that, so building the list ends
// a loaded game.
bool summariseEntry(const Folders& folders, const FileEntry& entry, OrderedPointerList& summaries) {
    std::unique_ptr<FileStream> stream(folders.openFileEntry(entry, FileStream::kReadPlain));
    if (stream == nullptr) {
        return true;
    }
    auto summary = std::make_unique<FileSummary>();
    GameFileFields fields;  // a header read leaves them alone
    if (readGameFile(*stream, fields, summary.get()) != GameFileResult::kRead) {
        return true;
    }
    // Appended just on the path that returns false; a summary for a dropped entry would shift the
    // later ones away from their files.
    summaries.append(summary.release());
    return false;
}

FileListView::~FileListView() {
    givePictureBack(topPicture_);
    givePictureBack(rowPicture_);
    givePictureBack(bottomPicture_);
    givePictureBack(flagsPicture_);
}

void FileListView::init(View* parent, const Folders& folders, int32_t sizeClass) {
    constexpr int32_t kHeights[] = {272, 392, 560};
    sizeClass_ = std::clamp(sizeClass, 0, 2);
    const int32_t w = sizeClass_ == 0 ? 636 : 796;
    const int32_t h = kHeights[sizeClass_];
    place(parent, -1, 70, w, h);
    setTransparent(true);
    setCoversFrame(true);  // its top, rows and bottom fill it: a page or a choice redraws the list alone
    deleteButton_ = new StripButton;
    deleteButton_->init(this, w - 285, 23, kCommandDelete, 10033, 0);
    // Each width has three consecutive pictures, top, row and bottom: 11220 to 11222 for the 636
    // pixel list, 11223 to 11225 for the 796 pixel one.
    const int32_t firstPicture = sizeClass_ == 0 ? 11220 : 11223;
    topPicture_ = loadPicture(firstPicture);
    rowPicture_ = loadPicture(firstPicture + 1);
    bottomPicture_ = loadPicture(firstPicture + 2);
    flagsPicture_ = loadPicture(11240);
    tabs_.init();
    constexpr int32_t kTabCommands[] = {kCommandBattlesTab, kCommandOperationsTab};
    for (size_t t = 0; t < 2; ++t) {
        tabButtons_[t] = new GroupButton;
        tabButtons_[t]->init(&tabs_, 0, this, w - 170, t == 0 ? 15 : 33, 11232 + static_cast<int32_t>(t), 0);
        tabButtons_[t]->setCommand(kTabCommands[t]);
        tabButtons_[t]->setClickSound(kTabSound);
    }
    pageUpButton_ = new StripButton;
    pageUpButton_->init(this, w - 80, 15, kCommandPageUp, 11230, 2);
    pageUpButton_->setClickSound(kPageSound);
    pageDownButton_ = new StripButton;
    pageDownButton_->init(this, w - 80, 33, kCommandPageDown, 11231, 2);
    pageDownButton_->setClickSound(kPageSound);

    constexpr std::string_view kTypes[] = {kBattleFileType, kOperationFileType};
    for (size_t t = 0; t < 2; ++t) {
        const std::string_view type[] = {kTypes[t]};
        entries_[t].init();
        summaries_[t].init();
        // "Saved Games" has to come first, because savedGameEntries_ marks the boundary as a plain
        // count. With 3 saved games and 5 scenarios it is 3, and entries 3 to 7 cannot be deleted.
        for (std::string_view folder : {kSavedGamesFolder, kScenariosFolder}) {
            std::unique_ptr<OrderedPointerList> listed(folders.listFolder(folder, type));
            // A folder without a list is passed over. If that is "Saved Games", its count stays 0
            // and the tab offers nothing to delete.
            if (listed == nullptr) {
                continue;
            }
            // The predicate runs over the entries in order, so the kept ones match the summaries appended.
            listed->removeIf(
                [&](Streamable* item) {
                    return summariseEntry(folders, *static_cast<FileEntry*>(item), summaries_[t]);
                },
                true);
            entries_[t].appendAll(*listed);
            // The items now belong to entries_, so the temporary list must let go of them before
            // it is destroyed at the end of this pass.
            listed->disownItems();
            if (folder == kSavedGamesFolder) {
                savedGameEntries_[t] = entries_[t].count();
            }
        }
        page_[t] = 0;
    }
    // The battles tab has its quick-battle row even without files, so row 0 exists there. An empty
    // operations tab has no row, hence -1.
    selected_[kBattlesTab] = 0;
    selected_[kOperationsTab] = entries_[kOperationsTab].empty() ? -1 : 0;
    // The 80 pixels are the 62 of the top picture and 18 for the bottom one. Heights 272, 392 and
    // 560 give 8, 13 and 20 rows.
    rowsPerPage_ = (h - 80) / kRowHeight;
    // On page 0 this moves nothing but queues a repaint and sets the page buttons. It divides by
    // rowsPerPage_ and counts the entries, so both must be ready.
    handleCommand(kCommandPageUp);
    for (size_t i = 0; i < sizeNames_.size(); ++i) {
        sizeNames_[i].loadResource(kSizeNameTexts + static_cast<int32_t>(i));
    }
    turnsText_.loadResource(641);
    battlesText_.loadResource(811);
    savedGameText_.loadResource(1534);
    commaText_.loadResource(1080);
    quickTitle_.loadResource(1530);
    quickText_.loadResource(1531);
    updateDeleteButton();
}

// Clamped so that the result can index the two-element arrays: a group reporting -1 counts as the
// battles tab.
int32_t FileListView::tab() const {
    return std::clamp(tabs_.selectedIndex(), 0, 1);
}

int32_t FileListView::rowCount(int32_t t) const {
    return entries_[static_cast<size_t>(t)].count() + (t == kBattlesTab ? 1 : 0);
}

// Rounds up: 9 rows at 8 a page give (9 + 7) / 8 = 2. An empty tab still counts as one page.
int32_t FileListView::pageCount() const {
    return std::max(1, (rowCount(tab()) + rowsPerPage_ - 1) / rowsPerPage_);
}

// In the battles tab row 3 is entry 2, and row 0 becomes -1, which holds no entry. In the
// operations tab row and entry are the same number.
int32_t FileListView::entryOfRow(int32_t t, int32_t row) const {
    const int32_t entry = t == kBattlesTab ? row - 1 : row;
    return entries_[static_cast<size_t>(t)].holdsIndex(entry) ? entry : -1;
}

const FileSummary* FileListView::summary(int32_t t, int32_t i) const {
    return summaries_[static_cast<size_t>(t)].get<FileSummary>(i);
}

// entryOfRow gives -1 both for the quick-battle row and for no selection, so the flag is worked
// out from the row itself and tells the two null results apart.
FileStream* FileListView::openSelected(bool& quickBattle) const {
    const int32_t t = tab();
    const int32_t row = selected_[static_cast<size_t>(t)];
    quickBattle = t == kBattlesTab && row == 0;
    const int32_t entry = entryOfRow(t, row);
    if (quickBattle || entry < 0) {
        return nullptr;
    }
    const auto* file = entries_[static_cast<size_t>(t)].get<FileEntry>(entry);
    return FileStream::openForReading(file->fullPath.view(), FileStream::kReadHeaderCompressed);
}

void FileListView::rowName(const FileEntry& entry, PString& out) {
    entry.displayName(true, out);
    if (out.length() > kShownNameLength) {
        out.truncate(kShownNameLength, false);
    }
}

int32_t FileListView::sizeIndex(int32_t unitCount) {
    int32_t i = 0;
    while (i < static_cast<int32_t>(std::size(kSizeLimits)) && unitCount > kSizeLimits[i]) {
        ++i;
    }
    return i;
}

// Takes the word for turns or battles from the current tab, so the summary must belong to that
// tab.
void FileListView::rowLength(const FileSummary& summary, PString& out) const {
    if (summary.savedGame != 0) {
        out = savedGameText_;
        return;
    }
    out.assign("");
    out.appendNumber(summary.turnsLeft);
    out.appendChar(' ');
    out.append(tab() == kBattlesTab ? turnsText_ : battlesText_);
    out.append(commaText_);
    out.append(sizeNames_[static_cast<size_t>(sizeIndex(summary.unitCount))]);
}

// The range check matters because readSummary takes the codes from the file unchecked. Without it
// a code such as 40 would read past the table.
int32_t FileListView::flagCell(int32_t side, int32_t countryCode) {
    if (countryCode < 0 || countryCode >= kCountryCodes) {
        return side == 0 ? 2 : 1;
    }
    return kFlagCells[countryCode];
}

void FileListView::draw() {
    drawPicture(topPicture_, 0, 0);
    for (int32_t i = 0; i < rowsPerPage_; ++i) {
        drawPicture(rowPicture_, 0, kTopHeight + kRowHeight * i);
    }
    drawPicture(bottomPicture_, 0, kTopHeight + kRowHeight * rowsPerPage_);
    const int32_t t = tab();
    // Starts at 1 in the battles tab because the quick-battle row takes number 0; drawRow then
    // counts on from here.
    rowCounter_ = t == kBattlesTab ? 1 : 0;
    for (int32_t i = 0; i < entries_[static_cast<size_t>(t)].count(); ++i) {
        drawRow(i);
    }
    const bool small = sizeClass_ == 0;
    if (t == kBattlesTab && page() == 0) {
        drawShadowedText(quickTitle_.cString(), 19, 80, -1, 0, 255, 228, 60, 0, 0, 0);
        drawShadowedText(quickText_.cString(), small ? 322 : 345, 80, -1, 1, 255, 228, 60, 0, 0, 0);
    }
    // The frame goes on last, over the row. r is the place on the page: row 10 on page 1 with 8
    // rows a page gives 2, framed from y 113.
    const int32_t r = selectedRow() - page() * rowsPerPage_;
    if (selectedRow() >= 0 && r >= 0 && r < rowsPerPage_) {
        const Application* app = Application::instance();
        const Rect outer{16, kFirstRowTop + kRowHeight * r, width() - 19, kFirstRowTop + 24 + kRowHeight * r};
        frameRect(outer, app->packColour(255, 255, 0));
        frameRect({outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1},
                  app->packColour(109, 126, 69));
    }
}

void FileListView::drawRow(int32_t index) {
    // Counted before the page test, so entries on other pages use up their numbers too. In the
    // battles tab entry 7 gets number 8, the top row of page 1 at 8 rows a page. draw must
    // therefore pass the entries in order from 0.
    const int32_t n = rowCounter_++;
    const int32_t first = page() * rowsPerPage_;
    if (n < first || n >= first + rowsPerPage_) {
        return;
    }
    const int32_t t = tab();
    const FileSummary* s = summary(t, index);
    const auto* entry = entries_[static_cast<size_t>(t)].get<FileEntry>(index);
    if (s == nullptr || entry == nullptr) {
        return;
    }
    const int32_t y = (n - first) * kRowHeight + 81;
    const bool saved = s->savedGame != 0;
    // Saved games are drawn in orange, scenarios in white; red stays 255 for both.
    const uint8_t green = saved ? 175 : 255;
    const uint8_t blue = saved ? 110 : 255;
    const bool small = sizeClass_ == 0;
    PString255 text;
    rowName(*entry, text);
    drawShadowedText(text.cString(), 19, y, -1, 0, 255, green, blue, 0, 0, 0);
    rowLength(*s, text);
    drawShadowedText(text.cString(), small ? 205 : 225, y - 1, -1, 1, 255, green, blue, 0, 0, 0);
    // A long description stops short of the flags instead of running under them.
    const int32_t descriptionX = small ? 322 : 345;
    text.assign(s->description.view());
    // Gives 636 - 70 - 322 = 244 pixels in the small list and 796 - 70 - 345 = 381 in the others.
    const int32_t room = width() - kFlagsLeft - descriptionX;
    while (text.length() > 0 && textWidth(text.cString(), 1) > room) {
        text.dropLast(1);
    }
    drawShadowedText(text.cString(), descriptionX, y - 1, -1, 1, 255, green, blue, 0, 0, 0);
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t cell = flagCell(side, s->dominantCountry[static_cast<size_t>(side)]);
        // Side 0 stands at the right, 42 pixels in from the edge, and side 1 to its left at 66,
        // which leaves 4 pixels between the 20 pixel cells.
        drawPicturePart(flagsPicture_, {kFlagCell * cell, 0, kFlagCell * cell + kFlagCell, kFlagCell},
                        width() - (side == 0 ? 42 : 66), y - 14);
    }
}

void FileListView::invalidateRow(int32_t row) {
    // Rows are measured from the view's own top, while the queued area is given in the frame's
    // coordinates, so the frame's corner is added.
    const Rect& f = frame();
    const int32_t top = f.top + kFirstRowTop + kRowHeight * row;
    // The chosen row's frame takes in the first line of the row below.
    invalidateArea({f.left, top, f.right, top + kRowHeight + 1});
}

void FileListView::mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) {
    (void)x;
    (void)shift;
    (void)control;
    const int32_t row = (y - kFirstRowTop) / kRowHeight;  // toward zero: just above the first row is row 0
    if (row < 0 || row >= rowsPerPage_) {
        return;
    }
    const int32_t index = row + page() * rowsPerPage_;
    // The last page may be partly empty; a click below its last row keeps the selection.
    if (index >= rowCount(tab())) {
        return;
    }
    // Only the row left and the row chosen change.
    const int32_t before = selectedRow() - page() * rowsPerPage_;
    // Stored before a double click sends the play command, so that openSelected already finds this
    // row.
    selected_[static_cast<size_t>(tab())] = index;
    if (before >= 0 && before < rowsPerPage_) {
        invalidateRow(before);
    }
    invalidateRow(row);
    if (doubleClick) {
        playSound(kPlaySound);
        handleCommand(kCommandPlay);
    } else {
        playSound(kPageSound);
        updateDeleteButton();
    }
}

// The button's visibility is a copy of the state, so this has to run after a change of tab,
// selection or list. A scenario stored among the saved games has no delete button either.
void FileListView::updateDeleteButton() {
    const int32_t t = tab();
    const int32_t entry = entryOfRow(t, selectedRow());
    const FileSummary* s = entry >= 0 ? summary(t, entry) : nullptr;
    // Only a file listed from "Saved Games" may go: "Scenarios" is read, never written.
    const bool deletable =
        s != nullptr && s->savedGame != 0 && entry < savedGameEntries_[static_cast<size_t>(t)];
    if (deleteButton_ != nullptr) {
        deleteButton_->setVisible(deletable);
    }
}

void FileListView::updatePageButtons() {
    pageUpButton_->setEnabled(page() > 0);
    pageDownButton_->setEnabled(page() < pageCount() - 1);
}

// Repeats the test of updateDeleteButton instead of relying on the hidden button; the two
// conditions must stay alike.
void FileListView::deleteSelected() {
    const int32_t t = tab();
    const auto ti = static_cast<size_t>(t);
    const int32_t s = selected_[ti];
    const int32_t entry = entryOfRow(t, s);
    const FileSummary* summary = entry >= 0 ? this->summary(t, entry) : nullptr;
    if (summary == nullptr || summary->savedGame == 0 || entry >= savedGameEntries_[ti]) {
        return;
    }
    playSound(kTabSound);
    const auto* file = entries_[ti].get<FileEntry>(entry);
    platform::deleteFile(file->fullPath.view());  // a file already gone still loses its row
    // The path above was read from this entry, so the entry goes after the file. Both lists lose
    // the same index to stay parallel, and the count drops because the entry lay in the saved-game
    // part.
    entries_[ti].removeAt(entry, true);
    summaries_[ti].removeAt(entry, true);
    --savedGameEntries_[ti];
    // The row above is chosen next. Row 0 gets this far just in the operations tab, where the
    // selection stays at 0 or becomes -1 when the last file has gone.
    if (s - 1 >= 0) {
        selected_[ti] = s - 1;
    } else {
        selected_[ti] = t == kBattlesTab || !entries_[ti].empty() ? 0 : -1;
    }
    // Going up and down again settles on a page that still exists and selects its first row. With
    // 9 rows at 8 a page, deleting row 8 leaves one page: up goes to page 0 and down is refused.
    if (page_[ti] > 0) {
        handleCommand(kCommandPageUp);
        handleCommand(kCommandPageDown);
    }
    invalidate();
    updateDeleteButton();
}

void FileListView::handleCommand(int32_t command) {
    const auto t = static_cast<size_t>(tab());
    switch (command) {
        case kCommandBattlesTab:
        case kCommandOperationsTab:
            // No tab is stored here. Painting and the buttons ask tab() again, so the group must
            // hold the new choice before the command arrives.
            invalidate();
            updateDeleteButton();
            break;
        case kCommandPageUp:
            if (page_[t] > 0) {
                --page_[t];
                // The selection moves with the page to its top row: page 2 at 8 rows a page
                // selects row 16.
                selected_[t] = page_[t] * rowsPerPage_;
                updateDeleteButton();
            }
            invalidate();
            break;
        case kCommandPageDown:
            if (page_[t] < pageCount() - 1) {
                ++page_[t];
                selected_[t] = page_[t] * rowsPerPage_;
                updateDeleteButton();
            }
            invalidate();
            break;
        case kCommandDelete:
            deleteSelected();
            break;
        default:
            View::handleCommand(command);
            return;
    }
    // Needed after a deletion as well, which can lower the page count without changing the page.
    updatePageButtons();
}
