/*
 * Drives the file selection screen and the shell's command routing against folders filled for the
 * purpose. Most of the tests write small header-only files into a ProgramFolder, start a ShellRun
 * on it, open the list with command 54 and then click or send commands, reading back rows, pages,
 * buttons and beeps. Files must be in place before the list is opened. The list has two tabs, .vqa
 * files on tab 0 and .vqe files on tab 1. Row numbers on tab 0 are one higher than entry numbers,
 * because row 0 there is the quick battle. The last tests follow commands through the shell to the
 * editor and back to the main screen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/StripButton.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Folders.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "battle/ScenarioEditor.h"
#include "shell/FileListView.h"
#include "shell/FileSummary.h"
#include "shell/GameShell.h"
#include "shell/MainScreen.h"
#include "shell/ShellRun.h"
#include "shell/TextListView.h"
#include "support/FileContents.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

/// The header of a game file as the selection list reads it; the body is never read there.
struct Header {
    int8_t format = 2;
    uint8_t saved = 0;
    int32_t turns = 12;
    int32_t units = 60;
    int16_t axisCountry = 6;
    int16_t alliedCountry = 0;
    std::string description = "A test battle";
};

// Writes the highest byte first: 12 in four bytes becomes 0, 0, 0, 12. Bits above the given width
// are dropped.
void putInt(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Lays the fields out in the order the list reads them. The default header takes 29 bytes: 3
// single bytes, 4 + 4 for turns and units, 2 + 2 for the countries, a length byte and 13
// characters. The length has one byte only, so a description must stay below 256 characters.
std::vector<uint8_t> headerBytes(const Header& h) {
    std::vector<uint8_t> out{static_cast<uint8_t>(h.format), 0, h.saved};
    putInt(out, static_cast<uint32_t>(h.turns), 4);
    putInt(out, static_cast<uint32_t>(h.units), 4);
    putInt(out, static_cast<uint16_t>(h.axisCountry), 2);
    putInt(out, static_cast<uint16_t>(h.alliedCountry), 2);
    out.push_back(static_cast<uint8_t>(h.description.size()));
    out.insert(out.end(), h.description.begin(), h.description.end());
    return out;
}

/// A program folder of its own: the build's pictures and sounds, and empty data folders to fill.
class ProgramFolder {
public:
    // Links the pictures and sounds instead of copying them, and makes the data folders even if a
    // test leaves them empty. Files have to be added before the shell reads the folders.
    ProgramFolder() : folder_("selection") {
        for (const auto& item : fs::directory_iterator(VELMORA_PROGRAM_DIR)) {
            const std::string name = item.path().filename().string();
            if (name == "BMP" || name == "WAV") {
                fs::create_directory_symlink(item.path(), folder_.path() / name);
            }
        }
        for (const char* sub : {"Scenarios", "Saved Games", "PBEM"}) {
            fs::create_directories(folder_.path() / sub);
        }
    }
    // The name carries its extension, which decides the tab a file is listed on. What is written
    // ends after the header: enough to be listed, not enough to be played.
    void add(const std::string& subfolder, const std::string& name, const Header& header = {}) const {
        support::writeBytes(folder_.path() / subfolder / name, headerBytes(header));
    }
    std::string path() const { return folder_.path().string(); }
    fs::path file(const std::string& subfolder, const std::string& name) const {
        return folder_.path() / subfolder / name;
    }

private:
    TestFolder folder_;
};

/// An open editor that keeps the commands it is given.
class RecordingEditor : public ScenarioEditor {
public:
    void endPreview() override {}
    void handleCommand(int32_t command) override { commands.push_back(command); }
    std::vector<int32_t> commands;
};

// Gives the names as the rows show them, without folder or extension. The quick-battle row is no
// entry, so it does not appear here and entry i of tab 0 stands in row i + 1.
std::vector<std::string> rowNames(const FileListView& list, int32_t tab) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.entries(tab).count(); ++i) {
        PString255 name;
        FileListView::rowName(*list.entries(tab).get<FileEntry>(i), name);
        out.emplace_back(name.view());
    }
    return out;
}

// The list belongs to the selection screen: after command 60, or after a file is played, the shell
// no longer has it, so the reference must not be used past that point.
FileListView& openList(ShellRun& run) {
    run.shell->handleCommand(54);
    FileListView* list = run.shell->fileList();
    EXPECT_NE(list, nullptr);
    return *list;
}

}  // namespace

TEST(SelectionScreen, SavedGamesComeBeforeScenariosEachSortedWithoutCaseAndRefusedFilesAreLeftOut) {
    ProgramFolder program;
    program.add("Scenarios", "beta.vqa");
    program.add("Scenarios", "Alpha.vqa");
    // Three files are refused, each for its own reason: this one for its format, short.vqa because
    // it ends inside the header, and notes.txt for its extension although its header is good.
    program.add("Scenarios", "newer.vqa", {.format = 3});
    program.add("Scenarios", "campaign.vqe", {.turns = 4});
    program.add("Saved Games", "zulu.vqa", {.saved = 1});
    program.add("Saved Games", "Mike.vqa", {.saved = 1});
    support::writeBytes(program.file("Scenarios", "short.vqa"), {2, 0, 0, 0});
    support::writeBytes(program.file("Scenarios", "notes.txt"), headerBytes({}));
    ShellRun run(640, 480, program.path());
    FileListView& list = openList(run);
    // Saved games form a group of their own, otherwise Alpha would come before Mike. Within each
    // group the order is by name and not the order in which the files were written.
    EXPECT_EQ(rowNames(list, 0), (std::vector<std::string>{"Mike", "zulu", "Alpha", "beta"}));
    EXPECT_EQ(rowNames(list, 1), (std::vector<std::string>{"campaign"}));
    EXPECT_EQ(list.rowsPerPage(), 8);
    EXPECT_EQ(list.selectedRow(), 0);   // the quick-battle row
    EXPECT_EQ(run.window->beeps(), 0);  // refused files are left out silently
    EXPECT_EQ(run.shell->helpLine()->shownTextId(), 1501);
}

TEST(SelectionScreen, ARowSaysItsNameLengthSizeAndFlags) {
    ProgramFolder program;
    // The name has 40 characters without its extension. A row keeps the last 27 of them, so 13 of
    // the 30 leading letters go and the digits at the end survive.
    program.add("Scenarios", std::string(40 - 10, 'a') + "0123456789.vqa");
    ShellRun run(800, 600, program.path());
    FileListView& list = openList(run);
    EXPECT_EQ(list.rowsPerPage(), 13);
    EXPECT_EQ(rowNames(list, 0), (std::vector<std::string>{std::string(17, 'a') + "0123456789"}));

    struct SizeCase {
        int32_t units;
        const char* name;
    };
    // The units on both sides of most limits: 35 is still Tiny and 36 Small, 80 Small and 81
    // Medium, 250 Large and 251 Huge.
    for (const SizeCase& c : {SizeCase{0, "Tiny"},
                              {35, "Tiny"},
                              {36, "Small"},
                              {80, "Small"},
                              {81, "Medium"},
                              {150, "Medium"},
                              {250, "Large"},
                              {251, "Huge"}}) {
        FileSummary summary;
        summary.turnsLeft = 12;
        summary.unitCount = c.units;
        PString255 text;
        list.rowLength(summary, text);
        EXPECT_EQ(text.view(), std::string("12  turns, ") + c.name) << c.units;
    }
    // The saved mark replaces the whole length and size text, whatever the other fields hold.
    FileSummary saved;
    saved.savedGame = 1;
    PString255 text;
    list.rowLength(saved, text);
    EXPECT_EQ(text.view(), "Saved Game");
    // The word "turns" or "battles" depends on the tab on show and not on the summary, so the tab
    // has to change before the next text is asked for.
    run.clickView(*list.tabButton(1));
    EXPECT_EQ(list.tab(), 1);
    FileSummary operation;
    operation.turnsLeft = 3;
    list.rowLength(operation, text);
    EXPECT_EQ(text.view(), "3  battles, Tiny");

    // Indexed by country code, 0 to 18. Several codes share a cell, and both sides use the same
    // table.
    const int32_t cells[] = {1, 6, 1, 5, 7, 5, 2, 9, 8, 2, 10, 11, 0, 0, 4, 12, 4, 3, 3};
    for (int32_t code = 0; code < 19; ++code) {
        EXPECT_EQ(FileListView::flagCell(0, code), cells[code]);
        EXPECT_EQ(FileListView::flagCell(1, code), cells[code]);
    }
    // A code outside the table falls back by side: side 0 gets cell 2, the one of code 6, and side
    // 1 gets cell 1, the one of code 0.
    for (int32_t code : {-1, 19, 32767}) {
        EXPECT_EQ(FileListView::flagCell(0, code), 2);
        EXPECT_EQ(FileListView::flagCell(1, code), 1);
    }
}

// A row's flag shows its side's own letters: the cell a country picks is lettered for that country in the
// picture's recipe.
TEST(SelectionScreen, EachCountrysFlagCellIsLetteredForIt) {
    std::ifstream recipe(VELMORA_UI_RECIPE);
    ASSERT_TRUE(recipe) << VELMORA_UI_RECIPE;
    std::vector<std::string> letters;
    for (std::string line; std::getline(recipe, line);) {
        std::istringstream words(line);
        std::string number, size, style;
        // A recipe line starts with number, size and style; the words after them are the letters,
        // one for each cell from left to right. Lines with fewer than three words fail the read
        // and are passed over.
        if (words >> number >> size >> style && number == "11240") {
            for (std::string word; words >> word;) {
                letters.push_back(word);
            }
        }
    }
    // Stops the test here if the count is off, since cells 0 to 12 are used as indexes into this
    // list below.
    ASSERT_EQ(letters.size(), 13u);
    const struct {
        int32_t country;
        const char* letters;
    } cases[] = {{0, "US"}, {1, "US"}, {3, "GB"}, {4, "GB"}, {6, "DE"}, {7, "FJ"}, {8, "SS"},
                 {10, "VS"}, {11, "GJ"}, {12, "CA"}, {14, "PL"}, {15, "PL"}, {17, "FR"}};
    for (const auto& c : cases) {
        // For example, country 4 picks cell 7, and the word at index 7 has to be GB.
        EXPECT_EQ(letters[static_cast<size_t>(FileListView::flagCell(0, c.country))], c.letters) << c.country;
    }
}

TEST(SelectionScreen, PagesHoldEightRowsWithTheQuickBattleRowFirst) {
    // The quick-battle row counts towards the page: 7 files make 8 rows and fill one page, 8 files
    // make 9 rows and need a second.
    for (int files : {7, 8}) {
        ProgramFolder program;
        for (int i = 0; i < files; ++i) {
            program.add("Scenarios", "s" + std::to_string(i) + ".vqa");
        }
        ShellRun run(640, 480, program.path());
        FileListView& list = openList(run);
        EXPECT_EQ(list.pageCount(), files == 7 ? 1 : 2);
        EXPECT_EQ(list.pageDownButton()->isEnabled(), files == 8);
        EXPECT_FALSE(list.pageUpButton()->isEnabled());
        if (files == 8) {
            run.clickView(*list.pageDownButton());
            EXPECT_EQ(list.page(), 1);
            EXPECT_EQ(list.selectedRow(), 8);  // the new page's first row
            EXPECT_TRUE(list.pageUpButton()->isEnabled());
            EXPECT_FALSE(list.pageDownButton()->isEnabled());
            list.handleCommand(66);  // past the last page: nothing
            EXPECT_EQ(list.page(), 1);
        }
    }
}

TEST(SelectionScreen, AClickSelectsTheRowUnderItAndAboveTheFirstRowTheFirst) {
    ProgramFolder program;
    for (int i = 0; i < 3; ++i) {
        program.add("Scenarios", "s" + std::to_string(i) + ".vqa");
    }
    ShellRun run(640, 480, program.path());
    FileListView& list = openList(run);
    // mouseDown takes positions inside the list, while run.click takes window positions and needs
    // the frame's corner added. Rows are 24 high and start at 65.
    const Rect& f = list.frame();
    struct ClickCase {
        int32_t y;
        int32_t row;
    };
    list.mouseDown(100, 65 + 24 * 2 + 5, false, false, false);
    EXPECT_EQ(list.selectedRow(), 2);
    // The two clicks that choose nothing come after row 3 has been taken, so a row still at 3
    // shows that they left the selection alone.
    for (const ClickCase& c : {ClickCase{50, 0}, {65 + 24 * 3, 3}, {65 + 24 * 4, 3}, {30, 3}}) {
        list.mouseDown(100, c.y, false, false, false);  // row 4 has no file; y 30 lies above row 0's reach
        EXPECT_EQ(list.selectedRow(), c.row) << c.y;
    }
    run.click(f.left + 100, f.top + 65 + 24 + 5);
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_FALSE(list.deleteButton()->isShown());
    // Set to the opposite of what is expected, so that openSelected has to write it. The stream it
    // returns is the caller's to delete.
    bool quick = true;
    std::unique_ptr<FileStream> chosen(list.openSelected(quick));
    EXPECT_FALSE(quick);
    EXPECT_NE(chosen, nullptr);
    list.mouseDown(100, 70, false, false, false);
    // The quick battle has no file to open: the result is null and the flag tells this apart from
    // having nothing selected.
    EXPECT_EQ(list.openSelected(quick), nullptr);
    EXPECT_TRUE(quick);
}

TEST(SelectionScreen, AChoicePaintsOnlyTheTwoRowsItChangesAndThemAsAWholeRedrawWould) {
    ShellRun run(1024, 768);
    FileListView& list = openList(run);
    // Draws the whole screen once, so that the dirty counts below come from the click alone.
    run.app->pumpOnce();
    const Rect f = list.frame();
    const auto listPixels = [&] {
        std::vector<uint16_t> pixels;
        for (int32_t y = f.top; y < f.bottom; ++y) {
            for (int32_t x = f.left; x < f.right; ++x) {
                pixels.push_back(run.window->frontBuffer().at(x, y));
            }
        }
        return pixels;
    };
    // Each row differs from the one selected before it, starting from row 0, so two rows change on
    // each click.
    for (const int32_t row : {2, 4, 1}) {
        list.mouseDown(100, 65 + 24 * row + 5, false, false, false);
        EXPECT_EQ(run.app->dirtyViewCount(), 0) << row;
        EXPECT_EQ(run.app->dirtyAreaCount(), 2u) << row;  // the row left and the row chosen
        run.app->pumpOnce();
        // Takes the picture after the partial paint, then forces a full redraw and compares; a
        // leftover highlight or an unpainted edge would show as a difference.
        const std::vector<uint16_t> partly = listPixels();
        list.invalidate();
        run.app->pumpOnce();
        EXPECT_EQ(partly, listPixels()) << row;
    }
}

TEST(SelectionScreen, OnlyASavedGameListedFromSavedGamesCanBeDeleted) {
    ProgramFolder program;
    program.add("Saved Games", "mine.vqa", {.saved = 1});
    program.add("Scenarios", "shipped.vqa", {.saved = 1});  // marked saved, but the folder is only read
    program.add("Saved Games", "op.vqe", {.saved = 1});
    ShellRun run(640, 480, program.path());
    FileListView& list = openList(run);
    list.mouseDown(100, 65 + 24 * 2, false, false, false);
    EXPECT_FALSE(list.deleteButton()->isShown());
    // Sends the delete command past the hidden button: the list itself must refuse it, not just
    // withhold the button.
    list.handleCommand(67);
    EXPECT_TRUE(fs::exists(program.file("Scenarios", "shipped.vqa")));
    EXPECT_EQ(list.entries(0).count(), 2);

    list.mouseDown(100, 65 + 24, false, false, false);
    EXPECT_TRUE(list.deleteButton()->isShown());
    run.clickView(*list.deleteButton());
    EXPECT_FALSE(fs::exists(program.file("Saved Games", "mine.vqa")));
    EXPECT_EQ(rowNames(list, 0), (std::vector<std::string>{"shipped"}));
    EXPECT_EQ(list.selectedRow(), 0);  // the quick-battle row
    EXPECT_FALSE(list.deleteButton()->isShown());

    run.clickView(*list.tabButton(1));
    // The operations tab has no quick-battle row, so row 0 is the file itself and can be deleted.
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_TRUE(list.deleteButton()->isShown());
    fs::remove(program.file("Saved Games", "op.vqe"));  // already gone: the row still goes
    list.handleCommand(67);
    EXPECT_TRUE(list.entries(1).empty());
    // With the last entry gone and no quick-battle row to fall back on, nothing is selected, shown
    // as -1.
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_FALSE(list.deleteButton()->isShown());
    bool quick = true;
    EXPECT_EQ(list.openSelected(quick), nullptr);
    // Null with the flag false means that nothing is selected, unlike the null of the quick-battle
    // row.
    EXPECT_FALSE(quick);
}

TEST(SelectionScreen, DeletingOnALaterPageBringsThePageBackIntoRange) {
    ProgramFolder program;
    for (int i = 0; i < 8; ++i) {
        program.add("Saved Games", "g" + std::to_string(i) + ".vqa", {.saved = 1});
    }
    ShellRun run(640, 480, program.path());
    FileListView& list = openList(run);
    // Nine rows make two pages, and turning the page selects row 8. Deleting it leaves eight rows,
    // so page 1 no longer exists and both page and selection return to 0.
    list.handleCommand(66);
    EXPECT_EQ(list.selectedRow(), 8);
    list.handleCommand(67);
    EXPECT_EQ(list.pageCount(), 1);
    EXPECT_EQ(list.page(), 0);
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_FALSE(list.pageDownButton()->isEnabled());
}

TEST(SelectionScreen, TheTextListTurnsPagesOf32LinesAndStopsAtTheEnds) {
    ShellRun run(640, 480);
    // A page holds 32 lines: 33 lines need a second page and 65 a third, with one line on it. An
    // empty text has 0 pages, yet its page number stays 0.
    for (const auto& [count, pages] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {32, 1}, {33, 2}, {65, 3}}) {
        auto* label = new TextView;
        label->init(nullptr, 0, 0, 50, "1");
        auto* view = new TextListView;
        view->init(nullptr, std::vector<std::string>(static_cast<size_t>(count), "line"), label);
        EXPECT_EQ(view->pageCount(), pages) << count;
        view->turnPage(false);
        EXPECT_EQ(view->page(), 0);
        // Turns more often than there are pages, so the last turns have to be ignored at the end.
        for (int i = 0; i < pages + 1; ++i) {
            view->turnPage(true);
        }
        EXPECT_EQ(view->page(), std::max(0, pages - 1));
        // The label counts from 1, so on the last page it shows the number of pages. With one page
        // or none it keeps the "1" it was given.
        EXPECT_EQ(label->text().view(), pages > 1 ? std::to_string(pages) : "1");
        // Neither view has a parent, so the test deletes both. The list goes first because it was
        // given the label.
        delete view;
        delete label;
    }
}

TEST(ShellCommands, EachIdGoesToItsOwner) {
    ProgramFolder program;
    ShellRun run(640, 480, program.path());
    // Without an editor the editor's ids go nowhere.
    for (int32_t id : {53, 63, 64, 65, 66, 67, 93, 200}) {
        run.shell->handleCommand(id);
    }
    EXPECT_EQ(run.window->beeps(), 0);
    auto* editor = new RecordingEditor;
    for (int32_t id : {52, 53, 63, 67, 82, 93, 150}) {
        run.shell->handleCommand(id);
    }
    // 52 and 82 are missing: the shell does not pass them on even while an editor is open. The
    // others arrive in the order sent.
    EXPECT_EQ(editor->commands, (std::vector<int32_t>{53, 63, 67, 93, 150}));
    delete editor;
    for (int32_t id : {56, 62}) {
        const int before = run.window->beeps();
        run.shell->handleCommand(id);
        EXPECT_EQ(run.window->beeps(), before + 1) << id;
    }
}

TEST(ShellCommands, TheSelectionAndMultiplayerScreensGoBackToTheMainScreensButtons) {
    ProgramFolder program;
    ShellRun run(640, 480, program.path());
    View* background = run.shell->screenBackground();
    run.shell->handleCommand(55);
    EXPECT_EQ(run.shell->helpLine()->shownTextId(), 1502);
    std::vector<int32_t> commands;
    for (int32_t i = 0; i < run.shell->mainPicture()->childCount(); ++i) {
        // Children that are no hover buttons are skipped; the ids come out in child order, which
        // the expected list depends on.
        if (auto* b = dynamic_cast<const HoverButton*>(run.shell->mainPicture()->child(i))) {
            commands.push_back(b->commandId());
        }
    }
    EXPECT_EQ(commands, (std::vector<int32_t>{61, 62, 60}));
    run.shell->handleCommand(60);
    EXPECT_EQ(run.shell->screenBackground(), background);  // only the buttons are rebuilt
    EXPECT_EQ(run.shell->helpLine()->shownTextId(), 1500);
    run.shell->handleCommand(54);
    EXPECT_NE(run.shell->fileList(), nullptr);
    run.shell->handleCommand(60);
    EXPECT_EQ(run.shell->fileList(), nullptr);
    EXPECT_EQ(run.shell->screenBackground(), background);
}

TEST(ShellCommands, PlayingAFileWhoseBodyIsRefusedShowsItsBoxOnTheRebuiltMainScreen) {
    ProgramFolder program;
    program.add("Scenarios", "cut.vqa");  // a header and nothing after it
    ShellRun run(640, 480, program.path());
    FileListView& list = openList(run);
    list.mouseDown(100, 65 + 24, false, false, false);
    // Counted after the click on the row, so that the one extra beep can only come from playing
    // the file.
    const int beeps = run.window->beeps();
    run.shell->handleCommand(59);
    EXPECT_EQ(run.window->beeps(), beeps + 1);
    EXPECT_EQ(run.shell->fileList(), nullptr);
    EXPECT_EQ(run.shell->helpLine()->shownTextId(), 1500);
    ASSERT_NE(run.shell->messageBox(), nullptr);  // the refusal stays up for the player to read
    EXPECT_TRUE(run.shell->messageBox()->isVisible());
    // The battle that could not be read is not left behind as the current one.
    EXPECT_EQ(Battle::instance(), nullptr);
}
