#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Unit;

/// One text of the unit information window: its x, baseline and alignment (below 0 left, above 0 right),
/// font 0-2, colour and text (in the string table's code page).
struct InfoLine {
    int32_t x = 0;
    int32_t y = 0;
    int32_t alignment = -1;
    int32_t font = 0;
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    std::string text;

    bool operator==(const InfoLine&) const = default;
};

/// Whether the viewing side may see all of the unit (its rounds, ratings and kills): its own unit, a
/// surrendered one, in the editor, without fog of war, a spotted unit under partial fog, or once the battle
/// (or the operation) is over.
bool viewerKnowsFully(Unit& unit);
/// The window's texts for the unit as the viewing side knows it: the title, then the data sheet or, with
/// showKills, the kills page.
std::vector<InfoLine> unitInfoLines(Unit& unit, bool showKills);
