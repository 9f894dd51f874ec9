#pragma once
#include <cstdint>

/// The move kind of the Rotate To waypoint, and the embark leg drawn to a vehicle to board.
inline constexpr int32_t kRotateToKind = 9;
inline constexpr int32_t kEmbarkLegKind = 8;

/// The order drawing's texts in the string table.
enum OrderText : int32_t {
    kTextReverse = 7150,
    kTextHunt = 7151,
    kTextFast = 7152,
    kTextMove = 7153,
    kTextSneak = 7154,
    kTextRun = 7155,
    kTextCrawl = 7156,
    kTextRotateTo = 7157,
    kTextEmbark = 7158,
    kTextWithdrawing = 7159,
    kTextDisembark = 7160,
    kTextAndHide = 7161,
    kTextAreaTarget = 7162,
    kTextEliminated = 7163,
    kTextAbandoned = 7164,
    kTextKnockedOut = 7165,
    kTextFlagBase = 7166,
    kTextRotate = 7167,
    kTextOutOfRange = 7168,
    kTextMetres = 7169,
    kTextSightBlocked = 7170,
    kTextSmoke = 7171,
    kTextAdjustFire = 7172,
    kTextAreaFire = 7173,
    kTextFriendly = 7174,
    kTextEnemy = 7175,
    kTextHitChance = 7177,
    kTextIn = 7178,
    kTextFirepower = 7179,
    kTextExposure = 7180,
    kTextImmobilized = 7181,
    kTextPercent = 7182,
    kTextHullDown = 1583,
};

/// The line style (a row of the line texture) of a move kind, while plotting (preview) or as a drawn path;
/// a vehicle's kinds 1, 2 and 3 draw as 4, 3 and 5. A kind outside -1..9 draws as a plain move.
int32_t lineStyleOfMoveKind(int32_t kind, bool preview, bool vehicle);
/// The string-table text of a waypoint's move kind: kind 3 is "Fast" on a vehicle, a kind without its own
/// "Move".
int32_t moveKindText(int32_t kind, bool vehicle);
/// The waypoint markers' scale at a viewpoint level 0-7 (a level outside takes the nearest).
float markerScale(int32_t level);
