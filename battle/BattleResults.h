#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// The result tallies of a side, counted over its units at the battle's end.
enum ResultTally : int32_t {
    kTallyCasualties = 0,
    kTallyCaptured = 1,
    kTallyMortars = 2,    ///< mortars destroyed
    kTallyGuns = 3,       ///< guns destroyed
    kTallyPillboxes = 4,  ///< pillboxes knocked out
    kTallyVehicles = 5,   ///< vehicles knocked out
    kTallyAirplanes = 6,  ///< airplanes shot down
    kTallyMenOk = 7,
};
/// The tallies that count a side's losses (all but the men OK): what an operation adds up.
inline constexpr int32_t kLossTallies = 7;
inline constexpr int32_t kTallyCount = 8;
using SideTallies = std::array<int32_t, kTallyCount>;

/// The results view's size and where its parts stand: every text is a centred line of the width, rows
/// `kResultsRowStep` apart from `kResultsFirstRowY`.
inline constexpr int32_t kResultsWidth = 640;
inline constexpr int32_t kResultsHeight = 480;
inline constexpr int32_t kResultsLineWidth = 150;
inline constexpr int32_t kResultsFirstRowY = 50;
inline constexpr int32_t kResultsRowStep = 25;
inline constexpr int32_t kResultsTitleY = 5;
inline constexpr std::array<int32_t, 2> kResultsColumnX{113, 376};
inline constexpr int32_t kResultsCentreX = 245;
/// The result and nightfall lines are centred on the same point as a 150-pixel line at x 245, but wide
/// enough for their longest texts ("Axis surrender, Allied Total Victory").
inline constexpr int32_t kResultsWideLineWidth = 450;
/// The buttons: look at the battlefield (posting 91) and go on (posting 92).
inline constexpr int32_t kResultsLookX = 147;
inline constexpr int32_t kResultsGoOnX = 393;
inline constexpr int32_t kResultsButtonY = 425;
inline constexpr int32_t kResultsTitlePicture = 11102;
inline constexpr int32_t kResultsLookPicture = 11100;
inline constexpr int32_t kResultsGoOnPicture = 11101;
inline constexpr int32_t kResultsClickSound = 152;
inline constexpr int32_t kCommandLookAtBattlefield = 91;
inline constexpr int32_t kCommandGoOn = 92;

/// One text line of the results view: its row, the left edge of its 150-pixel column, its text (in the
/// string table's code page) and the width it is centred in.
struct ResultsLine {
    int32_t row = 0;
    int32_t x = 0;
    std::string text;
    int32_t width = kResultsLineWidth;

    /// The line's top, pixels.
    int32_t y() const { return kResultsFirstRowY + kResultsRowStep * row; }
    /// The left edge of its box: a wider line keeps the centre of its 150-pixel column.
    int32_t boxLeft() const { return x - (width - kResultsLineWidth) / 2; }
    bool operator==(const ResultsLine&) const = default;
};

/// What the results view shows, built without a screen: its lines, and whether it offers to look at the
/// battlefield (the go-on button is always there).
struct ResultsSheet {
    std::vector<ResultsLine> lines;
    bool offersLook = false;
};

/// What the results sheet is built from, by side number where per side.
struct ResultsFacts {
    std::array<SideTallies, 2> tallies{};       ///< shown: the operation's totals once it is over
    std::array<int32_t, 2> killedInAction{};    ///< shown beside the casualties
    std::array<bool, 2> showsTallies{true, true};
    std::array<float, 2> fractions{};           ///< the final score fractions
    int32_t attacker = 1;                       ///< side number, or 2 in a meeting engagement
    std::array<bool, 2> surrendered{};
    bool inOperation = false;
    bool operationOver = false;
    int32_t operationResult = 0;  ///< -4 .. 4, once the operation is over
    int32_t battlesDone = 0;
    int32_t battleCount = 0;
    int32_t battlesBeforeNight = -1;  ///< coming battles before the first at night; -1 none comes
};

/// The result level 0 (Axis total victory) .. 8 (Allied total victory) of the score fractions, from their
/// ratio; 4 is a draw.
int32_t resultLevelOfFractions(float axis, float allied);
/// The killed-in-action figure shown for a side's casualties when the operation is not over: the same on
/// every machine, from the side's fraction and the men OK of both sides.
int32_t shownKilledInAction(int32_t casualties, float fraction, int32_t menOkBothSides);
/// The results view's lines: the column headers, the tallies, men OK and score, the result line and the
/// nightfall line.
ResultsSheet buildResultsSheet(const ResultsFacts& facts);
