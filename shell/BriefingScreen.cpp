/*
 * Breaks briefing texts into lines and builds the paged screen that shows them. The operation
 * header, the overall text and the side's text are gathered into one list, which moves into a
 * paged view beside a panel of picture buttons. The buttons carry command numbers, so paging and
 * leaving are handled wherever those commands arrive. The shell keeps watches on the root view and
 * the line list, and the latter is how the pages are found again.
 */
#include "shell/BriefingScreen.h"

#include <memory>

#include "app/Application.h"
#include "app/PictureView.h"
#include "app/PushButton.h"
#include "app/TextView.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "battle/Operation.h"
#include "shell/GameShell.h"
#include "shell/TextListView.h"

namespace {

// Serves both as an index into the briefing texts and as a value for side.
constexpr int32_t kOverallBriefing = 2;
constexpr int32_t kBattleNumberText = 1610;
constexpr int32_t kBattleOfText = 1611;
constexpr int32_t kCommandPageBack = 68;
constexpr int32_t kCommandPageForward = 69;
constexpr int32_t kCommandBattleBriefingRead = 72;
constexpr int32_t kCommandBriefingBack = 73;
constexpr int16_t kPageSound = 150;
constexpr int16_t kBackSound = 151;
constexpr int16_t kContinueSound = 152;

std::string textOf(int32_t id) {
    PString255 text;
    text.loadResource(id);
    return std::string(text.view());
}

/// An invisible button over part of the panel's picture.
PushButton* addHotArea(View* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t command,
                       int16_t sound) {
    auto* button = new PushButton;
    button->init(0, parent, x, y, w, h, command);
    button->setClickSound(sound);
    return button;
}

}  // namespace

// Appends to lines. The cap applies to the whole list, so lines already there count towards it. An
// empty text still adds one empty line, because a line counts as open from the start.
void breakBriefingText(std::string_view text, std::vector<std::string>& lines, size_t maxLines) {
    std::string line;
    bool open = true;  // a line has begun that is not in the list yet
    auto push = [&](std::string done) {
        if (lines.size() < maxLines) {
            lines.push_back(std::move(done));
        }
    };
    for (const char c : text) {
        if (lines.size() >= maxLines) {
            return;
        }
        // Unsigned, so that characters from 128 up pass the test for printable ones. Other control
        // characters are dropped, which makes "\r\n" a single break.
        const auto byte = static_cast<uint8_t>(c);
        if (byte == '\r') {
            push(std::move(line));
            line.clear();
            open = true;
            continue;
        }
        if (byte == '\t') {
            line += "   ";
        } else if (byte >= 32) {
            line += c;
        } else {
            continue;
        }
        open = true;
        // A full line is cut at its last space and the rest carried over. If the limit were 10,
        // "one two th" would give "one two" and carry "th". A tab adds three characters at once,
        // so the length can step past the limit.
        if (line.size() >= kBriefingLineLength) {
            const size_t space = line.rfind(' ');
            if (space == std::string::npos) {
                push(std::move(line));
                line.clear();
            } else {
                std::string rest = line.substr(space + 1);
                line.resize(space);
                push(std::move(line));
                line = std::move(rest);
            }
            // When the cut leaves nothing over, the end of the text must not add an empty line.
            open = !line.empty();
        }
    }
    if (open) {
        push(std::move(line));
    }
}

void GameShell::showBriefingScreen(int32_t side, bool operationHeader, bool keepViews,
                                   int32_t continueCommand, bool refresh) {
    const Operation* operation = Operation::instance();
    // A running operation takes precedence over a single battle as the source of the texts.
    const BattleBase* scenario = operation != nullptr ? static_cast<const BattleBase*>(operation)
                                                      : static_cast<const BattleBase*>(Battle::instance());
    if (scenario == nullptr) {
        return;
    }
    const auto briefing = [&](int32_t index) -> std::string_view {
        const auto i = static_cast<size_t>(index);
        const char* text = scenario->briefingText[i].get();
        // A negative length counts as 0.
        return text != nullptr
                   ? std::string_view(text, static_cast<size_t>(std::max(0, scenario->briefingLength[i])))
                   : std::string_view();
    };
    const auto present = [&](int32_t index) {
        return scenario->briefingText[static_cast<size_t>(index)] != nullptr;
    };
    int32_t first = operationHeader ? kOverallBriefing : side;
    bool sideShown = false;
    if (!present(first)) {
        first = side;  // the side's own stands in and counts as the second
        sideShown = true;
    }
    std::vector<std::string> lines;
    if (operationHeader && operation != nullptr) {
        lines.push_back(textOf(kBattleNumberText) + std::to_string(operation->currentBattle) +
                        textOf(kBattleOfText) + std::to_string(operation->battleCount));
        lines.emplace_back();
    }
    if (present(first)) {
        breakBriefingText(briefing(first), lines, kMaxBriefingLines);
    }
    // The side's own text follows only if it has not already stood in for the overall one. Padding
    // starts it on a fresh page: with 32 lines a page, 20 lines get 12 empty ones.
    if (operationHeader && !sideShown && side != kOverallBriefing && present(side)) {
        while (lines.size() % TextListView::kLinesPerPage != 0 && lines.size() < kMaxBriefingLines) {
            lines.emplace_back();
        }
        breakBriefingText(briefing(side), lines, kMaxBriefingLines);
    }
    Application* app = Application::instance();
    if (refresh) {
        app->refreshScreen(!keepViews);
    }
    auto* root = new View;
    root->place(nullptr, 0, 0, 0, 0);
    root->setTransparent(true);
    dialogRoot_ = std::make_unique<ViewWatch>(root);
    auto* page = new View;
    page->place(root, -1, -1, 640, 480);
    page->setFillColour(app->packColour(0, 0, 0));
    auto* panel = new PictureView;
    panel->init(page, 500, 0, 11150);
    if (first != kOverallBriefing || operationHeader) {
        auto* emblem = new PictureView;
        emblem->init(panel, 5, 5, 11152);
    }
    addHotArea(page, 500, 260, 140, 46, kCommandPageBack, kPageSound);
    addHotArea(page, 500, 313, 140, 46, kCommandPageForward, kPageSound);
    addHotArea(page, 504, 422, 133, 58, continueCommand, kContinueSound)->makeDefault();
    // Counted before the list below takes the lines by move. The page count rounds up: 32 lines
    // give 63 / 32 = 1, and 33 give 64 / 32 = 2.
    const auto count = static_cast<int32_t>(lines.size());
    auto* pages = new TextView;
    pages->init(panel, 61, 177, 20, std::to_string((count + 31) / 32).c_str());
    pages->setAlignment(0);
    auto* current = new TextView;
    current->init(panel, 61, 144, 20, "1");
    current->setAlignment(0);
    auto* list = new TextListView;
    list->init(page, std::move(lines), current);
    briefingPages_ = std::make_unique<ViewWatch>(list);
    // Going back is offered only for the overall briefing without an operation header, and not
    // when the views are kept.
    if (!keepViews && side == kOverallBriefing && !operationHeader) {
        auto* back = new PictureView;
        back->init(panel, 8, 372, 11151);
        addHotArea(back, 0, 0, 125, 36, kCommandBriefingBack, kBackSound);
    }
}

TextListView* GameShell::briefingPages() const {
    // Null until a briefing has been shown. The cast holds because showBriefingScreen puts a
    // TextListView in this watch.
    return briefingPages_ ? static_cast<TextListView*>(briefingPages_->get()) : nullptr;
}

void GameShell::showBriefing(int32_t side) {
    // The battle screen is set first and the briefing built after it, with keepViews on, so there
    // is no back button.
    showBattleScreen(false);
    showBriefingScreen(side, true, true, kCommandBattleBriefingRead, true);
}
