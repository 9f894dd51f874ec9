/*
 * Splits a text into pages of kLinesPerPage lines and draws the current one. init() sets the page
 * count that turnPage() checks against; pages count from 0 inside and from 1 on the label.
 */
#include "shell/TextListView.h"

#include <algorithm>
#include <string>

#include "app/Application.h"
#include "app/TextView.h"

void TextListView::init(View* parent, std::vector<std::string> lines, TextView* pageLabel) {
    place(parent, 0, 0, 500, 480);
    if (const Application* app = Application::instance()) {
        setFillColour(app->packColour(255, 255, 255));
    }
    lines_ = std::move(lines);
    pageLabel_ = pageLabel;
    page_ = 0;
    // Rounds up: 32 lines make one page, 33 make two, and an empty text has none.
    pageCount_ = (static_cast<int32_t>(lines_.size()) + kLinesPerPage - 1) / kLinesPerPage;
}

void TextListView::draw() {
    View::draw();
    const auto count = static_cast<int32_t>(lines_.size());
    const int32_t first = page_ * kLinesPerPage;
    for (int32_t i = first; i < std::min(count, first + kLinesPerPage); ++i) {
        drawText(lines_[static_cast<size_t>(i)].c_str(), 2, 12 + 15 * (i - first), -1, 2, 0, 0, 0);
    }
}

void TextListView::turnPage(bool forward) {
    // With no lines the forward test is 0 >= -1, so an empty text cannot be turned either.
    if (forward ? page_ >= pageCount_ - 1 : page_ <= 0) {
        return;
    }
    page_ += forward ? 1 : -1;
    invalidate();
    if (pageLabel_ != nullptr) {
        pageLabel_->setText(std::to_string(page_ + 1).c_str());
    }
}
