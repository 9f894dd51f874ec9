/*
 * Runs a modal box in which the user picks a file to open or names one to save, and returns the
 * opened stream. Both public functions go through runDialog(), which builds a FileDialog and pumps
 * the application loop until outcome_ leaves Open. A row click, an arrow key or a letter leads to
 * select(); OK, Return or a double click leads to confirm(). That turns the field's text into a
 * path, or opens a ReplaceQuestion whose answer comes back through replaceAnswered(). The dialog
 * keeps the selection and who has the keys, and its child views ask it for both.
 */
#include "app/FileDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/PushButton.h"
#include "app/TextField.h"
#include "app/TextView.h"
#include "app/View.h"
#include "app/toolkit/FileStream.h"
#include "app/toolkit/Folders.h"
#include "app/toolkit/PString.h"
#include "app/toolkit/PointerList.h"
#include "platform/KeyCodes.h"

namespace {

// Texts of the dialogs.
constexpr int32_t kOpenTitleText = 7000;
constexpr int32_t kSaveTitleText = 7001;
constexpr int32_t kFolderText = 7002;
constexpr int32_t kProgramFolderText = 7003;
constexpr int32_t kFileNameText = 7004;
constexpr int32_t kFileTypeText = 7005;
constexpr int32_t kAllFilesText = 7006;
constexpr int32_t kOkText = 7007;
constexpr int32_t kCancelText = 7008;
constexpr int32_t kReplaceQuestionText = 7009;
constexpr int32_t kYesText = 7010;
constexpr int32_t kNoText = 7011;

// The layout, in pixels of the dialog.
constexpr int32_t kDialogWidth = 440;
constexpr int32_t kDialogHeight = 330;
constexpr int32_t kMargin = 12;
constexpr int32_t kInnerWidth = kDialogWidth - 2 * kMargin;
constexpr int32_t kTitleTop = 8;
constexpr int32_t kFolderTop = 28;
constexpr int32_t kListTop = 48;
constexpr int32_t kRowHeight = 15;
constexpr int32_t kRowBaseline = 12;
constexpr int32_t kVisibleRows = 12;
// Twelve rows of 15 pixels and a one-pixel border above and below make 182. The lines under the
// list are placed from this, so the type text starts at 236 and the name field at 258.
constexpr int32_t kListHeight = kVisibleRows * kRowHeight + 2;
constexpr int32_t kScrollBarWidth = 14;
constexpr int32_t kTypeTop = kListTop + kListHeight + 6;
constexpr int32_t kNameTop = kTypeTop + 22;
constexpr int32_t kNameLabelWidth = 80;
constexpr int32_t kNameColumns = 40;
constexpr int32_t kButtonWidth = 90;
constexpr int32_t kButtonHeight = 26;
constexpr int32_t kButtonTop = kDialogHeight - kMargin - kButtonHeight;
constexpr int32_t kButtonGap = 12;
constexpr int32_t kTextFont = 0;
constexpr int32_t kQuestionWidth = 360;
constexpr int32_t kQuestionHeight = 96;

// All of these lie above the -1 that Control takes as no command. The dialog and the replace
// question each ignore the other's numbers.
enum Command : int32_t { kCommandOk = 1, kCommandCancel, kCommandYes, kCommandNo };

using platform::key::kEscape;
using platform::key::kReturn;
using platform::key::kTab;
constexpr uint8_t kArrowUp = platform::key::kUp;
constexpr uint8_t kArrowDown = platform::key::kDown;

uint16_t faceColour() {
    return Application::instance()->packColour(200, 200, 192);
}

uint16_t highlightColour() {
    return Application::instance()->packColour(0, 230, 255);
}

// Only spaces are cut, and the result is a view into the caller's text, so it must not outlive
// that text. A text of spaces alone comes back empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Letters compared as the listing sorts them, without case.
bool sameWithoutCase(std::string_view a, std::string_view b) {
    PString255 left;
    PString255 right;
    left.assign(a);
    right.assign(b);
    return a.size() == b.size() && left.compare(right, false) == 0;
}

bool endsWithoutCase(std::string_view text, std::string_view end) {
    // The length test comes first because the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && sameWithoutCase(text.substr(text.size() - end.size()), end);
}

/// A framed button with its label in the middle; the default one has a double frame.
class DialogButton : public PushButton {
public:
    void init(int32_t labelId, View* parent, const Rect& frame, int32_t command, bool isDefault) {
        PushButton::init(labelId, parent, frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, command);
        isDefault_ = isDefault;
    }
    void draw() override {
        Application* app = Application::instance();
        fillRect(localBounds(),
                 isPressed() ? app->packColour(150, 150, 140) : app->packColour(226, 226, 218));
        frameRect(localBounds(), Application::blackPixel());
        if (isDefault_) {
            frameRect({1, 1, width() - 2, height() - 2}, Application::blackPixel());
        }
        if (label() != nullptr) {
            drawText(label()->cString(), width() / 2, height() / 2 + 5, 0, kTextFont, 0, 0, 0);
        }
    }

private:
    bool isDefault_ = false;
};

class FileDialog;

/// The dialog's list of files: one row per file, the chosen one highlighted, a bar at the right to scroll.
class FileListView : public View {
public:
    void init(FileDialog* dialog, const Rect& frame);
    void draw() override;
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

    /// The first row shown, kept so that the chosen one is in sight.
    int32_t firstRow() const { return first_; }
    // Moves the window of rows no further than needed: with rows 0 to 11 in sight, row 12 makes
    // first_ 1, and row 5 leaves it at 0.
    void showRow(int32_t row) {
        if (row < first_) {
            first_ = row;
        } else if (row >= first_ + kVisibleRows) {
            first_ = row - kVisibleRows + 1;
        }
        invalidate();
    }
    void scrollBy(int32_t rows, int32_t count) {
        // The last page stays full: 30 files allow first_ up to 18, and a list of 12 or fewer
        // stays at 0.
        first_ = std::clamp(first_ + rows, 0, std::max(count - kVisibleRows, 0));
        invalidate();
    }

private:
    FileDialog* dialog_ = nullptr;  // the parent
    int32_t first_ = 0;
};

/// The name field; a click on it takes the keyboard back from the list.
class NameField : public TextField {
public:
    explicit NameField(FileDialog* dialog) : dialog_(dialog) {}
    void mouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

private:
    FileDialog* dialog_;  // the parent
};

/// The question before a file is replaced: YES replaces it, NO goes back to the dialog.
class ReplaceQuestion : public View {
public:
    void init(FileDialog* dialog, std::string_view name);
    void handleCommand(int32_t command) override;
    bool modalKey(uint8_t key, bool arrow, bool alt) override;
    void draw() override {
        View::draw();
        frameRect(localBounds(), Application::blackPixel());
        frameRect({1, 1, width() - 2, height() - 2}, Application::blackPixel());
    }

private:
    FileDialog* dialog_ = nullptr;  // not owned; outlives the question
};

/// The modal box itself: it keeps the listed files, resolves what OK means and records the outcome.
class FileDialog : public View {
public:
    enum class Outcome { Open, Chosen, Cancelled };

    FileDialog(Application& app, const Folders& folders, std::string_view subfolder,
               std::span<const std::string_view> typeCodes, bool saving)
        : app_(app), folders_(folders), subfolder_(subfolder), saving_(saving) {
        // The codes are copied into strings, so the caller's views need not live as long as the
        // dialog; codes past kMaxTypeCodes are dropped.
        for (std::string_view code : typeCodes.first(std::min(typeCodes.size(), kMaxTypeCodes))) {
            typeCodes_.emplace_back(code);
        }
    }
    ~FileDialog() override { disposeAndClear(entries_); }

    void init(std::string_view proposedName);
    /// Main-loop passes until the dialog closes.
    Outcome run() {
        // Input handled during pumpOnce() sets outcome_, so it is tested afresh before each pass.
        // A quit while outcome_ is still Open is reported as Cancelled.
        while (outcome_ == Outcome::Open && !app_.quitRequested()) {
            app_.pumpOnce();
        }
        return outcome_ == Outcome::Chosen ? Outcome::Chosen : Outcome::Cancelled;
    }
    const std::string& chosenPath() const { return chosenPath_; }

    int32_t entryCount() const { return entries_->count(); }
    const FileEntry* entry(int32_t i) const { return entries_->get<FileEntry>(i); }
    int32_t selected() const { return selected_; }
    bool listHasKeys() const { return listHasKeys_; }

    /// Makes row i the choice and puts its name in the field.
    void select(int32_t i);
    /// OK: the file the name means, or a beep when it means none.
    void confirm();
    /// The answer to the replace question.
    void replaceAnswered(bool replace) {
        // NO leaves outcome_ at Open, so run() keeps going and the user can change the name.
        if (replace) {
            choose(pendingPath_);
        }
    }
    /// Gives the keys to the list or back to the name field.
    void giveKeysToList(bool list);

    void draw() override {
        View::draw();
        frameRect(localBounds(), Application::blackPixel());
        frameRect({1, 1, width() - 2, height() - 2}, Application::blackPixel());
    }
    void handleCommand(int32_t command) override {
        if (command == kCommandOk) {
            confirm();
        } else if (command == kCommandCancel) {
            outcome_ = Outcome::Cancelled;
        }
    }
    bool modalKey(uint8_t key, bool arrow, bool alt) override;

private:
    void addTexts();
    void jumpToLetter(uint8_t letter);
    bool fieldNamesSelectedRow() const;
    std::string typedName() const;
    bool resolveOpenName(std::string_view name, std::string& path) const;
    bool resolveSaveName(std::string_view name, std::string& finalName) const;
    void choose(const std::string& path) {
        chosenPath_ = path;
        outcome_ = Outcome::Chosen;
    }

    Application& app_;
    const Folders& folders_;
    std::string subfolder_;
    std::vector<std::string> typeCodes_;
    bool saving_;
    OrderedPointerList* entries_ = nullptr;  // owned
    FileListView* list_ = nullptr;           // a child
    NameField* name_ = nullptr;              // a child
    int32_t selected_ = -1;
    bool listHasKeys_ = false;
    std::string shownName_;  // what select put in the field, to know the field still names that row
    std::string pendingPath_;
    std::string chosenPath_;
    Outcome outcome_ = Outcome::Open;
};

void FileListView::init(FileDialog* dialog, const Rect& frame) {
    dialog_ = dialog;
    place(dialog, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    setFillColour(Application::whitePixel());
}

void FileListView::draw() {
    View::draw();
    uint16_t black = Application::blackPixel();
    frameRect(localBounds(), black);
    if (dialog_->listHasKeys()) {
        frameRect({1, 1, width() - 2, height() - 2}, black);
    }
    const int32_t textRight = width() - kScrollBarWidth - 2;
    for (int32_t r = 0; r < kVisibleRows && first_ + r < dialog_->entryCount(); ++r) {
        const int32_t top = 1 + r * kRowHeight;
        if (first_ + r == dialog_->selected()) {
            fillRect({2, top + 1, textRight, top + kRowHeight - 1}, highlightColour());
        }
        drawText(dialog_->entry(first_ + r)->name.cString(), 5, top + kRowBaseline, -1, kTextFont, 0, 0, 0);
    }
    // The bar: its thumb shows which part of the list is in sight.
    const Rect bar{textRight + 1, 1, width() - 2, height() - 2};
    fillRect(bar, faceColour());
    drawLine(bar.left, bar.top, bar.left, bar.bottom, black, 1);
    const int32_t count = dialog_->entryCount();
    // The thumb covers the same share of the bar as the rows in sight do of the list. With a span
    // of 179, 24 files and first_ at 6, it runs from 1 + 44 to 1 + 134. A list that fits gets no
    // thumb, and this test also keeps a count of zero out of the divisions.
    if (count > kVisibleRows) {
        const int32_t span = bar.bottom - bar.top;
        const int32_t top = bar.top + span * first_ / count;
        const int32_t bottom = bar.top + span * (first_ + kVisibleRows) / count;
        fillRect({bar.left + 2, top, bar.right - 1, bottom}, black);
    }
}

void FileListView::mouseDown(int32_t x, int32_t y, bool doubleClick, bool, bool) {
    dialog_->giveKeysToList(true);
    // The limit is the bar's left edge as draw() places it: 401 for a list 416 wide. A click in
    // the upper half goes one page of 12 rows up, in the lower half one page down; the selection
    // stays as it was.
    if (x >= width() - kScrollBarWidth - 1) {
        scrollBy(y < height() / 2 ? -kVisibleRows : kVisibleRows, dialog_->entryCount());
        return;
    }
    // The border pixel on top is taken off first, so y from 1 to 15 is the first line in sight and
    // y of 31 the third; a click on the top border counts as the first line.
    const int32_t row = first_ + std::max(y - 1, 0) / kRowHeight;
    if (row >= dialog_->entryCount()) {
        return;
    }
    // select() comes first so that the field names this row when confirm() reads it.
    dialog_->select(row);
    if (doubleClick) {
        dialog_->confirm();
    }
}

void NameField::mouseDown(int32_t, int32_t, bool, bool, bool) {
    dialog_->giveKeysToList(false);
}

void ReplaceQuestion::init(FileDialog* dialog, std::string_view name) {
    dialog_ = dialog;
    place(nullptr, -1, -1, kQuestionWidth, kQuestionHeight);
    setFillColour(faceColour());
    auto* file = new TextView;
    file->init(this, kMargin, 12, kQuestionWidth - 2 * kMargin, std::string(name).c_str());
    file->setAlignment(0);
    file->setColour(0, 0, 0);
    file->drawBackground = false;
    auto* question = new TextView;
    question->initWithResource(this, kMargin, 30, kQuestionWidth - 2 * kMargin, kReplaceQuestionText);
    question->setAlignment(0);
    question->setColour(0, 0, 0);
    question->drawBackground = false;
    const int32_t top = kQuestionHeight - kMargin - kButtonHeight;
    const int32_t left = (kQuestionWidth - 2 * kButtonWidth - kButtonGap) / 2;
    auto* yes = new DialogButton;
    yes->init(kYesText, this, {left, top, left + kButtonWidth, top + kButtonHeight}, kCommandYes, true);
    auto* no = new DialogButton;
    const int32_t noLeft = left + kButtonWidth + kButtonGap;
    no->init(kNoText, this, {noLeft, top, noLeft + kButtonWidth, top + kButtonHeight}, kCommandNo, false);
    makeModal();
    invalidate();
}

void ReplaceQuestion::handleCommand(int32_t command) {
    if (command != kCommandYes && command != kCommandNo) {
        return;
    }
    // The pointer is copied before destroy(), so no member is read after that call. The dialog
    // hears the answer last.
    FileDialog* dialog = dialog_;
    destroy();
    dialog->replaceAnswered(command == kCommandYes);
}

bool ReplaceQuestion::modalKey(uint8_t key, bool arrow, bool alt) {
    // Return answers like YES and Escape like NO. Other keys are also reported as handled, so none
    // is passed on. handleCommand() destroys this question, so nothing but a constant is returned
    // after it.
    if (!arrow && !alt && (key == kReturn || key == kEscape)) {
        handleCommand(key == kReturn ? kCommandYes : kCommandNo);
    }
    return true;
}

void FileDialog::init(std::string_view proposedName) {
    // The layout is in screen coordinates while the children are placed inside the dialog, so the
    // frame's corner is taken off below. On a 640 x 480 screen the dialog starts at 100 and OK at
    // 336, which puts the button at 236.
    const FileDialogLayout layout = FileDialogLayout::forScreen(app_.screenWidth(), app_.screenHeight());
    place(nullptr, layout.frame.left, layout.frame.top, kDialogWidth, kDialogHeight);
    setFillColour(faceColour());
    std::vector<std::string_view> codes(typeCodes_.begin(), typeCodes_.end());
    entries_ = folders_.listFolder(subfolder_, codes);
    addTexts();
    list_ = new FileListView;
    list_->init(this, {kMargin, kListTop, kMargin + kInnerWidth, kListTop + kListHeight});
    name_ = new NameField(this);
    name_->init(this, layout.nameField.left - layout.frame.left, layout.nameField.top - layout.frame.top,
                kNameColumns, 1);
    // The proposed name is put in without select(), so no row is chosen and confirm() treats it as
    // typed text.
    name_->append(std::string(proposedName).c_str());
    auto* ok = new DialogButton;
    ok->init(kOkText, this,
             {layout.ok.left - frame().left, kButtonTop, layout.ok.right - frame().left,
              kButtonTop + kButtonHeight},
             kCommandOk, true);
    ok->makeDefault();
    auto* cancel = new DialogButton;
    cancel->init(kCancelText, this,
                 {layout.cancel.left - frame().left, kButtonTop, layout.cancel.right - frame().left,
                  kButtonTop + kButtonHeight},
                 kCommandCancel, false);
    makeModal();
    app_.focusTextField(name_);
    invalidate();
}

void FileDialog::addTexts() {
    auto line = [this](int32_t y) {
        auto* text = new TextView;
        text->init(this, kMargin, y, kInnerWidth, nullptr);
        text->setColour(0, 0, 0);
        text->drawBackground = false;
        return text;
    };
    PString255 text;
    text.loadResource(saving_ ? kSaveTitleText : kOpenTitleText);
    line(kTitleTop)->setText(text.cString());
    text.loadResource(kFolderText);
    text.appendChar(' ');
    if (subfolder_.empty()) {
        text.appendResource(kProgramFolderText);
    } else {
        // text.view() looks into the string being assigned to, so the joined text is first built
        // in a string of its own.
        text.assign(std::string(text.view()) + subfolder_);
    }
    line(kFolderTop)->setText(text.cString());
    std::vector<std::string_view> codes(typeCodes_.begin(), typeCodes_.end());
    const FileFilter filter = buildFileFilter(codes);
    text.loadResource(kFileTypeText);
    text.appendChar(' ');
    if (filter.name.empty()) {
        text.appendResource(kAllFilesText);
    } else {
        text.append(filter.name);
        text.appendCString(" (");
        text.append(filter.patterns);
        text.appendChar(')');
    }
    line(kTypeTop)->setText(text.cString());
    auto* label = new TextView;
    label->initWithResource(this, kMargin, kNameTop + 2, kNameLabelWidth, kFileNameText);
    label->setColour(0, 0, 0);
    label->drawBackground = false;
}

void FileDialog::select(int32_t i) {
    // An empty list has no row to clamp to: the upper limit would be -1, below the lower one.
    if (entryCount() == 0) {
        return;
    }
    selected_ = std::clamp(i, 0, entryCount() - 1);
    list_->showRow(selected_);
    name_->clear();
    name_->append(entry(selected_)->name.cString());
    // Read back from the field and not taken from the entry, because the field may cut a long
    // name; fieldNamesSelectedRow() compares against what the field really holds.
    shownName_ = name_->text();
}

void FileDialog::giveKeysToList(bool list) {
    if (list == listHasKeys_) {
        return;
    }
    listHasKeys_ = list;
    // Out of the application's text fields the name field cannot hold the focus, so typing reaches the list.
    app_.registerTextField(name_, !list);
    // The field has to be registered again before it can take the focus, so this follows the call
    // above.
    if (!list) {
        app_.focusTextField(name_);
    }
    list_->invalidate();
    name_->invalidate();
}

bool FileDialog::modalKey(uint8_t key, bool arrow, bool alt) {
    // True means the key is used up; only typing meant for the name field gives false. Arrows are
    // handled before the test of listHasKeys_, so they move the selection even while the field has
    // the keys.
    if (alt) {
        return true;  // nothing behind the dialog takes keys while it is open
    }
    if (arrow) {
        if (key == kArrowUp || key == kArrowDown) {
            const int32_t step = key == kArrowUp ? -1 : 1;
            // With nothing chosen, either arrow takes row 0. Otherwise select() clamps, so Up on
            // the first row and Down on the last stay there.
            select(selected_ < 0 ? 0 : selected_ + step);
        }
        return true;
    }
    switch (key) {
        case kReturn:
            confirm();
            return true;
        case kEscape:
            outcome_ = Outcome::Cancelled;
            return true;
        case kTab:
            giveKeysToList(!listHasKeys_);
            return true;
        default:
            break;
    }
    if (listHasKeys_) {
        jumpToLetter(key);
        return true;
    }
    return false;  // typing for the name field
}

void FileDialog::jumpToLetter(uint8_t letter) {
    const int32_t count = entryCount();
    for (int32_t step = 1; step <= count; ++step) {
        // The search starts after the chosen row, wraps round and comes to that row last, so
        // typing one letter again walks through the files that begin with it. With row 4 chosen
        // out of 6 files, step 1 gives 11 % 6 = 5, step 2 gives 0 and step 6 gives 4; with none
        // chosen it starts at 0. An empty list never enters the loop, so count is not zero here.
        const int32_t i = (std::max(selected_, -1) + step + count) % count;
        const char first = entry(i)->name.charAt(0);
        const auto typed = static_cast<char>(letter);
        if (sameWithoutCase({&first, 1}, {&typed, 1})) {
            select(i);
            return;
        }
    }
}

bool FileDialog::fieldNamesSelectedRow() const {
    // Editing the field makes its text differ from shownName_, and the row then no longer decides
    // the name, though selected_ keeps it.
    return selected_ >= 0 && name_->text() == shownName_;
}

std::string FileDialog::typedName() const {
    // A name cut by the field's width still means the row it came from.
    if (fieldNamesSelectedRow()) {
        return std::string(entry(selected_)->name.view());
    }
    return std::string(trimmed(name_->text()));
}

bool FileDialog::resolveOpenName(std::string_view name, std::string& path) const {
    // The row chosen opens itself, also when another name differs from it only in case.
    if (fieldNamesSelectedRow()) {
        path = std::string(entry(selected_)->fullPath.view());
        return true;
    }
    // A typed name: its own spelling first, then without case, with or without the type's extension.
    for (const bool exact : {true, false}) {
        // The whole list is searched by exact spelling before any name is matched without case, so
        // an exact match in the last row beats a looser one in the first. Within one pass the
        // earliest matching row wins.
        for (int32_t i = 0; i < entryCount(); ++i) {
            std::string_view listed = entry(i)->name.view();
            const auto same = [&](std::string_view candidate) {
                return exact ? listed == candidate : sameWithoutCase(listed, candidate);
            };
            bool matches = same(name);
            for (const std::string& code : typeCodes_) {
                PString255 withExtension;
                withExtension.assign(name);
                appendTypeExtension(code, withExtension);
                matches = matches || same(withExtension.view());
            }
            if (matches) {
                path = std::string(entry(i)->fullPath.view());
                return true;
            }
        }
    }
    // A file of the folder that the filter leaves out may still be typed.
    if (folders_.fileExists(name, subfolder_, {}, false)) {
        path = folders_.folderPath(subfolder_) + std::string(name);
        return true;
    }
    return false;
}

bool FileDialog::resolveSaveName(std::string_view name, std::string& finalName) const {
    finalName = name;
    if (!typeCodes_.empty()) {
        PString15 extension;
        // Only the first code gives the extension, and it is added just when the name does not
        // already end in it, upper or lower case. Without codes the name stays as typed.
        appendTypeExtension(typeCodes_.front(), extension);
        if (!endsWithoutCase(finalName, extension.view())) {
            finalName += extension.view();
        }
    }
    return isPlainFileName(finalName);
}

void FileDialog::confirm() {
    const std::string name = typedName();
    // A name that would leave the folder is refused, whatever the dialog.
    if (!isPlainFileName(name)) {
        app_.beep();
        return;
    }
    if (!saving_) {
        std::string path;
        if (resolveOpenName(name, path)) {
            choose(path);
        } else {
            app_.beep();
        }
        return;
    }
    std::string finalName;
    if (!resolveSaveName(name, finalName)) {
        app_.beep();
        return;
    }
    const std::string path = folders_.folderPath(subfolder_) + finalName;
    // An existing file settles nothing yet: the path is kept, the question is opened, and
    // confirm() returns at once with outcome_ still Open. run() goes on pumping until the answer
    // arrives, and choose() then runs only on YES.
    if (folders_.fileExists(finalName, subfolder_, {}, false)) {
        pendingPath_ = path;
        auto* question = new ReplaceQuestion;
        question->init(this, finalName);
        return;
    }
    choose(path);
}

// Shows a dialog until it closes, then draws the screen again; the path chosen, or empty.
std::string runDialog(Application& app, const Folders& folders, std::string_view subfolder,
                      std::span<const std::string_view> typeCodes, bool saving,
                      std::string_view proposedName) {
    // Without a root view there is nothing to redraw afterwards, so the dialog is not opened and
    // the answer is the same as for a cancel.
    if (app.rootView() == nullptr) {
        return {};
    }
    auto* dialog = new FileDialog(app, folders, subfolder, typeCodes, saving);
    dialog->init(proposedName);
    const bool chosen = dialog->run() == FileDialog::Outcome::Chosen;
    // Copied out before destroy(), since chosenPath() refers to a member of the dialog.
    std::string path = chosen ? dialog->chosenPath() : std::string();
    // A question still open when the program quits goes with the dialog.
    while (View* top = app.topModalView()) {
        if (top == dialog) {
            break;
        }
        top->destroy();
    }
    dialog->destroy();
    app.rootView()->invalidate();
    app.redraw();
    return path;
}

}  // namespace

Rect FileDialogLayout::row(int32_t i) const {
    const int32_t top = list.top + 1 + i * kRowHeight;
    return {list.left + 1, top, list.right - kScrollBarWidth - 1, top + kRowHeight};
}

FileDialogLayout FileDialogLayout::forScreen(int32_t screenWidth, int32_t screenHeight) {
    FileDialogLayout layout;
    // Centred, but never starting left of or above the screen: 640 x 480 gives a corner at 100,
    // 75, and a width of 320 gives 0 instead of -60. FileDialog::init() places the list from the
    // constants and not from this layout, so a change to the list's position has to be made in
    // both.
    const int32_t left = std::max((screenWidth - kDialogWidth) / 2, 0);
    const int32_t top = std::max((screenHeight - kDialogHeight) / 2, 0);
    layout.frame = {left, top, left + kDialogWidth, top + kDialogHeight};
    layout.list = {left + kMargin, top + kListTop, left + kMargin + kInnerWidth,
                   top + kListTop + kListHeight};
    layout.scrollBar = {layout.list.right - kScrollBarWidth - 1, layout.list.top + 1, layout.list.right - 1,
                        layout.list.bottom - 1};
    const int32_t fieldLeft = left + kMargin + kNameLabelWidth;
    layout.nameField = {fieldLeft, top + kNameTop, fieldLeft + kNameColumns * TextField::kCellWidth + 8,
                        top + kNameTop + TextField::kLineHeight + 6};
    const int32_t cancelLeft = left + kDialogWidth - kMargin - kButtonWidth;
    const int32_t okLeft = cancelLeft - kButtonGap - kButtonWidth;
    layout.ok = {okLeft, top + kButtonTop, okLeft + kButtonWidth, top + kButtonTop + kButtonHeight};
    layout.cancel = {cancelLeft, top + kButtonTop, cancelLeft + kButtonWidth,
                     top + kButtonTop + kButtonHeight};
    layout.rows = kVisibleRows;
    return layout;
}

FileStream* openFileWithDialog(Application& app, const Folders& folders, std::string_view subfolder,
                               std::span<const std::string_view> typeCodes, FileStream::Mode mode,
                               bool& failed) {
    // Null has two meanings for the caller: failed stays false when the user cancelled and turns
    // true when the chosen file could not be opened.
    failed = false;
    const std::string path = runDialog(app, folders, subfolder, typeCodes, false, {});
    if (path.empty()) {
        return nullptr;
    }
    FileStream* stream = FileStream::openForReading(path, mode);
    failed = stream == nullptr;
    return stream;
}

FileStream* saveFileWithDialog(Application& app, const Folders& folders, std::string_view subfolder,
                               std::string_view typeCode, std::string_view proposedName,
                               FileStream::Mode mode) {
    std::string_view codes[1] = {typeCode};
    // An empty code gives an empty span, so no extension is added to the name. codes lives until
    // runDialog() returns, and the dialog makes its own copies.
    std::span<const std::string_view> types(codes, typeCode.empty() ? 0 : 1);
    const std::string path = runDialog(app, folders, subfolder, types, true, proposedName);
    if (path.empty()) {
        return nullptr;
    }
    FileStream* stream = FileStream::createForWriting(path, mode);
    // A cancel also returns null but stays silent; the beep is the only sign that the file could
    // not be created.
    if (stream == nullptr) {
        app.beep();
    }
    return stream;
}
