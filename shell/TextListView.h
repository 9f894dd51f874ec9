#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/View.h"

class TextView;

/// A white page of 32 lines of a longer text, turned a page at a time; the label shows the page number.
class TextListView : public View {
public:
    static constexpr int32_t kLinesPerPage = 32;

    /// Placed at the parent's top left, 500 x 480; the label is not owned (null: none).
    void init(View* parent, std::vector<std::string> lines, TextView* pageLabel);
    /// One page on or back; nothing past either end.
    void turnPage(bool forward);
    int32_t page() const { return page_; }
    int32_t pageCount() const { return pageCount_; }
    const std::vector<std::string>& lines() const { return lines_; }
    void draw() override;

private:
    std::vector<std::string> lines_;
    TextView* pageLabel_ = nullptr;
    int32_t page_ = 0;
    int32_t pageCount_ = 0;
};
