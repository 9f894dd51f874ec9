#pragma once
// What each block of the tile catalogue must hold: the rows of block 0 in their fixed order, and for every
// other block the set of (ground, overlay, fire, group) rows it holds in any order, the rest empty.
#include <cstdint>
#include <vector>

namespace tilecat {

constexpr int32_t kBlocks = 11;
constexpr int32_t kRowsPerBlock = 64;
constexpr int32_t kRows = kBlocks * kRowsPerBlock;
constexpr int32_t kEmptyGround = -1;

struct Row {
    int32_t ground = kEmptyGround;
    int32_t overlay = 0;
    int32_t fire = 0;
    int32_t group = 0;
    bool operator==(const Row&) const = default;
    auto operator<=>(const Row&) const = default;
};

inline void addRange(std::vector<Row>& rows, int32_t first, int32_t last, int32_t group, int32_t fire = 0) {
    for (int32_t code = first; code <= last; ++code) {
        rows.push_back({code, 0, fire, group});
    }
}

/// Block 0 in its order; row 11 is the empty slot.
inline std::vector<Row> firstBlock() {
    std::vector<Row> rows = {{0, 0, 0, 0},  {12, 0, 0, 1},  {13, 0, 0, 2}, {14, 0, 0, 3},
                             {15, 0, 0, 4}, {17, 0, 0, 6},  {16, 0, 0, 5}, {18, 0, 0, 7},
                             {45, 0, 0, 9}, {46, 0, 0, 9}, {25, 0, 0, 8}, Row{}};
    addRange(rows, 87, 90, 14);
    addRange(rows, 59, 66, 10);
    addRange(rows, 67, 74, 12);
    addRange(rows, 75, 82, 11);
    addRange(rows, 83, 86, 13);
    addRange(rows, 95, 96, 17);
    addRange(rows, 97, 98, 19);
    rows.push_back({19, 0, 0, 20});
    addRange(rows, 59, 60, 21, 1);
    addRange(rows, 67, 70, 22, 1);
    rows.push_back({83, 0, 2, 23});
    for (int32_t k = 0; k < 4; ++k) {
        rows.push_back({13 + k, 0, 3, 24 + k});
    }
    addRange(rows, 93, 94, 16);
    rows.push_back({97, 96, 0, 18});
    rows.push_back({98, 97, 0, 18});
    return rows;
}

/// The railroad shapes the palette offers: 29 from the first code on, and 194.
inline std::vector<int32_t> railroadCodes() {
    std::vector<int32_t> codes;
    for (int32_t code = 153; code <= 181; ++code) {
        codes.push_back(code);
    }
    codes.push_back(194);
    return codes;
}

/// The rows a block other than 0 holds, in any order.
inline std::vector<Row> blockContents(int32_t block) {
    std::vector<Row> rows;
    auto roads = [&](int32_t ground, int32_t first, int32_t last, int32_t group) {
        for (int32_t overlay = first; overlay <= last; ++overlay) {
            rows.push_back({ground, overlay, 0, group});
        }
    };
    static constexpr int32_t kTreeGrounds[4] = {0, 13, 14, 15};
    if (block >= 1 && block <= 4) {
        const int32_t ground = kTreeGrounds[block - 1];
        roads(ground, 45, 94, 32 + block - 1);
        roads(ground, 146, 151, 36 + block - 1);
        if (block == 1) {
            for (int32_t code : {47, 48, 51, 52, 57, 58}) {
                rows.push_back({code, 0, 0, 44});
            }
            addRange(rows, 91, 92, 15);
        } else if (block == 2) {
            for (int32_t code : {49, 50, 53, 54, 55, 56}) {
                rows.push_back({code, 0, 0, 44});
            }
        }
    } else if (block >= 5 && block <= 8) {
        roads(kTreeGrounds[block - 5], 96, 145, 40 + block - 5);
    } else if (block == 9) {
        addRange(rows, 100, 129, 28);
        addRange(rows, 131, 160, 29);
    } else if (block == 10) {
        addRange(rows, 162, 191, 30);
        for (int32_t code : railroadCodes()) {
            rows.push_back({0, code, 0, 31});
        }
    }
    return rows;
}

}  // namespace tilecat
