#include "app/FileDialog.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/PushButton.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Folders.h"
#include "platform/Files.h"
#include "support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::EventKind;

constexpr std::string_view kBothTypes[] = {kBattleFileType, kOperationFileType};

/// Runs on every main-loop pass: once the scripted events are used up it runs the next step (which may
/// look at the screen and queue more); with no step left it closes the program, so that a dialog which
/// does not close fails its test instead of hanging it.
class Script : public View {
public:
    explicit Script(platform::HeadlessWindow& window) : window_(window) { setTimerInterval(0); }
    void timerTick() override {
        if (window_.queuedEvents() > 0) {
            return;
        }
        if (!steps.empty()) {
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
            return;
        }
        if (++idlePasses_ == kPatience) {
            stalled = true;
            platform::Event close;
            close.kind = EventKind::Close;
            window_.queue(close);
        }
    }
    std::deque<std::function<void()>> steps;
    bool stalled = false;

private:
    static constexpr int kPatience = 2000;
    platform::HeadlessWindow& window_;
    int idlePasses_ = 0;
};

/// Opens the dialog from a button, as a screen would.
class DialogOpener : public View {
public:
    std::function<void()> action;
    void handleCommand(int32_t) override { action(); }
};

class FileDialogTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        script = new Script(*window);
        script->place(nullptr, 0, 0, 1, 1);
        folders.ensureDataFolders();
        for (const char* name : {"gamma.vqe", "Beta.vqa", "alpha.vqa", "notes.txt"}) {
            touch(saved / name, name);
        }
        fs::create_directory(saved / "folder.vqa");
        layout = FileDialogLayout::forScreen(app->screenWidth(), app->screenHeight());
    }
    void TearDown() override {
        if (script != nullptr) {
            EXPECT_FALSE(script->stalled) << "the dialog did not close";
        }
        AppTest::TearDown();
    }

    Rect row0Name() const { return layout.row(0); }
    /// Runs the check once the dialog has been drawn (a step runs before the pass draws).
    void afterNextDraw(std::function<void()> check) {
        script->steps.emplace_back([] {});
        script->steps.push_back(std::move(check));
    }
    bool rowHasText(int row) const {
        const Rect r = layout.row(row);
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (window->frontBuffer().at(x, y) == Application::blackPixel()) {
                    return true;
                }
            }
        }
        return false;
    }
    static void touch(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string contentOf(const fs::path& path) {
        std::string text(fs::file_size(path), '\0');
        std::ifstream(path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }
    void key(uint8_t c) { window->queueCharacter(c); }
    void type(std::string_view text) {
        for (char c : text) {
            key(static_cast<uint8_t>(c));
        }
    }
    void arrow(uint8_t code, int times = 1) {
        platform::Event event;
        event.kind = EventKind::ArrowKey;
        event.key = code;
        for (int i = 0; i < times; ++i) {
            window->queue(event);
        }
    }
    void clickAt(const Rect& r, bool doubleClick = false) {
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        window->queueMouse(EventKind::LeftDown, x, y);
        window->queueMouse(EventKind::LeftUp, x, y);
        if (doubleClick) {
            window->queueMouse(EventKind::LeftDoubleClick, x, y);
            window->queueMouse(EventKind::LeftUp, x, y);
        }
    }

    /// Opens a battle or operation file of "Saved Games" in plain mode; the name it opened, "" for none.
    std::string openSaved(bool* failedOut = nullptr) {
        bool failed = true;
        FileStream* stream =
            openFileWithDialog(*app, folders, kSavedGamesFolder, kBothTypes, FileStream::kReadPlain, failed);
        if (failedOut != nullptr) {
            *failedOut = failed;
        }
        return takeName(stream);
    }
    static std::string takeName(FileStream* stream) {
        if (stream == nullptr) {
            return {};
        }
        std::string path(stream->path().view());
        stream->destroy();
        return path.substr(path.find_last_of('\\') + 1);
    }

    TestFolder scratch{"test-app-file-dialog"};
    fs::path saved = scratch.path() / "Saved Games";
    Folders folders{platform::gamePath(scratch.path().string()) + "\\"};
    FileDialogLayout layout;
    Script* script = nullptr;
};

}  // namespace

TEST_F(FileDialogTest, TheListHoldsTheTypesFilesSortedWithoutCaseAndTheKeysChooseOne) {
    const struct {
        int downs, ups;
        std::string opened;
    } cases[] = {{1, 0, "alpha.vqa"}, {2, 0, "Beta.vqa"}, {3, 0, "gamma.vqe"},
                 {9, 0, "gamma.vqe"}, {9, 1, "Beta.vqa"}, {0, 1, "alpha.vqa"}};
    for (const auto& c : cases) {
        arrow(4, c.downs);
        arrow(3, c.ups);
        key(13);
        EXPECT_EQ(openSaved(), c.opened) << c.downs << " down, " << c.ups << " up";
    }
    // No file of another type and no folder is offered: three rows only, shown from the top.
    afterNextDraw([&] {
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(rowHasText(row), row < 3) << "row " << row;
        }
        key(27);
    });
    EXPECT_EQ(openSaved(), "");
    EXPECT_EQ(window->beeps(), 0);
}

TEST_F(FileDialogTest, EachRowOpensItselfAlsoWhenNamesDifferOnlyInCaseAndOnlyNamesThatOpenAreListed) {
    touch(saved / "twin.vqa", "twin.vqa");
    touch(saved / "TWIN.vqa", "TWIN.vqa");
    touch(saved / "odd\\name.vqa", "odd");  // a "\" in a name would open as a folder
    // Every row, by the keys: each opens the file it shows, and each file once.
    std::vector<std::string> opened;
    for (int downs = 1; downs <= 5; ++downs) {
        arrow(4, downs);
        key(13);
        const std::string name = openSaved();
        EXPECT_EQ(contentOf(saved / name), name);
        opened.push_back(name);
    }
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"Beta.vqa", "TWIN.vqa", "alpha.vqa", "gamma.vqe", "twin.vqa"}));
    arrow(4, 6);  // past the end stays on the last row: no sixth file is listed
    key(13);
    EXPECT_NE(openSaved(), "odd\\name.vqa");
    // By the mouse, and by typing: a typed name opens its own spelling before another case.
    for (int row : {3, 4}) {
        clickAt(layout.row(row), true);
        const std::string name = openSaved();
        EXPECT_EQ(contentOf(saved / name), name);
    }
    for (const char* typed : {"TWIN.vqa", "twin.vqa", "TWIN", "twin"}) {
        type(typed);
        key(13);
        const std::string name = openSaved();
        EXPECT_EQ(name.substr(0, 4), std::string(typed).substr(0, 4)) << typed;
    }
}

TEST_F(FileDialogTest, TheMouseChoosesWithOkOrADoubleClickAndCancelGivesNothing) {
    clickAt(layout.row(1));
    clickAt(layout.ok);
    EXPECT_EQ(openSaved(), "Beta.vqa");

    clickAt(layout.row(2), true);
    EXPECT_EQ(openSaved(), "gamma.vqe");

    bool failed = true;
    clickAt(layout.row(0));
    clickAt(layout.cancel);
    EXPECT_EQ(openSaved(&failed), "");
    EXPECT_FALSE(failed);

    key(27);
    EXPECT_EQ(openSaved(&failed), "");
    EXPECT_FALSE(failed);

    // A click beside the dialog is refused and reaches nothing behind it; Alt keys reach no game.
    window->queueMouse(EventKind::LeftDown, 2, 2);
    window->queueMouse(EventKind::LeftUp, 2, 2);
    platform::Event alt;
    alt.kind = EventKind::AltCharacter;
    alt.key = 'q';
    window->queue(alt);
    key(27);
    EXPECT_EQ(openSaved(), "");
    EXPECT_EQ(window->beeps(), 1);
    EXPECT_TRUE(game->keys.empty());
    EXPECT_FALSE(app->quitRequested());
    EXPECT_EQ(app->topModalView(), nullptr);
}

TEST_F(FileDialogTest, ADialogOpenedFromAButtonTakesClicksAtOnce) {
    auto* opener = place<DialogOpener>(nullptr, 0, 0, 0, 0);
    std::string opened;
    opener->action = [&] { opened = openSaved(); };
    auto* button = new PushButton;
    button->init(0, opener, 10, 10, 60, 20, 5);
    window->queueMouse(EventKind::LeftDown, 20, 20);
    window->queueMouse(EventKind::LeftUp, 20, 20);
    clickAt(layout.row(2));
    clickAt(layout.ok);
    pumpAll();
    EXPECT_EQ(opened, "gamma.vqe");
}

TEST_F(FileDialogTest, ATypedNameOpensWithOrWithoutItsExtensionAndAnythingElseBeeps) {
    const struct {
        const char* typed;
        std::string opened;
        int beeps;
    } cases[] = {
        {"gamma", "gamma.vqe", 0},
        {"ALPHA.VQA", "alpha.vqa", 0},
        {"  Beta  ", "Beta.vqa", 0},
        {"notes.txt", "notes.txt", 0},  // in the folder, though not of the types
        {"missing", "", 1},
        {"../Saved Games/alpha.vqa", "", 1},
        {"..", "", 1},
        {"folder.vqa", "", 1},
        {"", "", 1},
    };
    for (const auto& c : cases) {
        const int beepsBefore = window->beeps();
        type(c.typed);
        key(13);
        if (c.opened.empty()) {
            key(27);
        }
        EXPECT_EQ(openSaved(), c.opened) << c.typed;
        EXPECT_EQ(window->beeps() - beepsBefore, c.beeps) << c.typed;
    }
}

TEST_F(FileDialogTest, TabGivesTheKeysToTheListWhereALetterJumps) {
    key(9);
    type("b");  // a letter in the list jumps to the next name with it, not into the field
    key(13);
    EXPECT_EQ(openSaved(), "Beta.vqa");

    key(9);
    type("aag");  // a, then a again (the only one), then g
    key(9);       // back to the field: typing goes there
    type("x");
    key(13);  // "gamma.vqex" is no file
    key(27);
    EXPECT_EQ(openSaved(), "");
    EXPECT_EQ(window->beeps(), 1);

    // A click on the list gives it the keys, a click on the field takes them back.
    clickAt(layout.row(0));
    type("b");
    clickAt(layout.nameField);
    key(8);
    type("e");  // "Beta.vqe" is no file either
    key(13);
    key(8);
    type("a");
    key(13);
    EXPECT_EQ(openSaved(), "Beta.vqa");
    EXPECT_EQ(window->beeps(), 2);
}

TEST_F(FileDialogTest, TheScrollBarAndTheArrowsShowTheRestOfALongList) {
    fs::remove_all(saved);
    fs::create_directory(saved);
    for (int i = 0; i < 30; ++i) {
        touch(saved / ("file" + std::to_string(100 + i) + ".vqa"), "x");
    }
    ASSERT_EQ(layout.rows, 12);
    // The lower half of the bar shows the next twelve rows, as far as the last; the upper half goes back.
    const Rect lower{layout.scrollBar.left, layout.scrollBar.bottom - 6, layout.scrollBar.right,
                     layout.scrollBar.bottom};
    const Rect upper{layout.scrollBar.left, layout.scrollBar.top, layout.scrollBar.right,
                     layout.scrollBar.top + 6};
    clickAt(lower);
    clickAt(row0Name());
    key(13);
    EXPECT_EQ(openSaved(), "file112.vqa");
    clickAt(lower);
    clickAt(lower);
    clickAt(row0Name());
    key(13);
    EXPECT_EQ(openSaved(), "file118.vqa");
    clickAt(lower);
    clickAt(lower);
    clickAt(upper);
    clickAt(row0Name());
    key(13);
    EXPECT_EQ(openSaved(), "file106.vqa");

    arrow(4, 20);
    key(13);
    EXPECT_EQ(openSaved(), "file119.vqa");
}

TEST_F(FileDialogTest, MailTurnsOpenThroughTheArmourAndABadOneFails) {
    FileStream* turn =
        FileStream::createForWriting(folders.folderPath(kMailFolder) + "turn.txt", FileStream::kWriteMail);
    ASSERT_NE(turn, nullptr);
    turn->writeInt32(0x0badf00d);
    ASSERT_TRUE(turn->close());
    turn->destroy();
    touch(scratch.path() / "PBEM" / "plain.txt", "no block in here");

    bool failed = true;
    type("turn.txt");
    key(13);
    FileStream* stream = openFileWithDialog(*app, folders, kMailFolder, {}, FileStream::kReadMail, failed);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(stream->readInt32(), 0x0badf00d);
    stream->destroy();

    arrow(4, 1);  // plain.txt sorts first
    key(13);
    EXPECT_EQ(openFileWithDialog(*app, folders, kMailFolder, {}, FileStream::kReadMail, failed), nullptr);
    EXPECT_TRUE(failed);
}

TEST_F(FileDialogTest, SavingAddsTheExtensionAndAsksBeforeReplacing) {
    auto save = [&](std::string_view proposed) {
        FileStream* stream = saveFileWithDialog(*app, folders, kSavedGamesFolder, kBattleFileType, proposed,
                                                FileStream::kWritePlain);
        if (stream != nullptr) {
            stream->writeBytes("new", 3);
            EXPECT_TRUE(stream->close());
        }
        return takeName(stream);
    };
    key(13);
    EXPECT_EQ(save("Bridge"), "Bridge.vqa");
    EXPECT_EQ(contentOf(saved / "Bridge.vqa"), "new");

    // A row puts its name in the field; replacing asks first: NO goes back to the dialog, YES replaces.
    clickAt(layout.row(0));
    key(13);
    key(27);
    key(13);
    script->steps.push_back([&] {
        EXPECT_EQ(contentOf(saved / "alpha.vqa"), "alpha.vqa");
        key(13);
    });
    EXPECT_EQ(save("Bridge"), "alpha.vqa");
    EXPECT_EQ(contentOf(saved / "alpha.vqa"), "new");

    // Cancelling the dialog leaves every file as it was.
    key(27);
    EXPECT_EQ(save("Beta"), "");
    EXPECT_EQ(contentOf(saved / "Beta.vqa"), "Beta.vqa");
    EXPECT_EQ(window->beeps(), 0);
}

TEST_F(FileDialogTest, ASavedNameThatWouldLeaveTheFolderIsRefused) {
    for (const char* typed : {"../escape", "..\\escape", "sub/escape", "a..b", ".", "   "}) {
        const int beepsBefore = window->beeps();
        type(typed);
        key(13);
        key(27);
        EXPECT_EQ(saveFileWithDialog(*app, folders, kSavedGamesFolder, kBattleFileType, "",
                                     FileStream::kWritePlain),
                  nullptr)
            << typed;
        EXPECT_EQ(window->beeps() - beepsBefore, 1) << typed;
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "escape.vqa"));
    EXPECT_FALSE(fs::exists(saved / "sub"));

    // A file that cannot be made beeps and gives nothing; without a type code the name stays as typed.
    fs::remove_all(scratch.path() / "PBEM");
    key(13);
    EXPECT_EQ(
        saveFileWithDialog(*app, folders, kMailFolder, kBattleFileType, "turn", FileStream::kWritePlain),
        nullptr);
    key(13);
    EXPECT_EQ(takeName(saveFileWithDialog(*app, folders, "", "", "Briefing 1", FileStream::kWritePlain)),
              "Briefing 1");
}

TEST_F(FileDialogTest, TheScreenIsDrawnAgainWhenTheDialogCloses) {
    auto* screen = place<View>(nullptr, 0, 0, 0, 0);
    screen->setFillColour(app->packColour(40, 80, 120));
    screen->invalidate();
    pump();
    const uint16_t behind = window->frontBuffer().at(layout.frame.left + 5, layout.frame.top + 5);
    EXPECT_EQ(behind, app->packColour(40, 80, 120));
    afterNextDraw([&] {
        EXPECT_NE(window->frontBuffer().at(layout.frame.left + 5, layout.frame.top + 5), behind);
        EXPECT_EQ(window->frontBuffer().at(layout.frame.left, layout.frame.top), Application::blackPixel());
        key(27);
    });
    EXPECT_EQ(openSaved(), "");
    EXPECT_EQ(window->frontBuffer().at(layout.frame.left + 5, layout.frame.top + 5), behind);
}
