/*
 * Reads a recipe's text line by line into a Scenario, stopping at the first bad line with its
 * number. Outside a briefing a line is split into words, and its first word picks the reader that
 * checks the ranges and stores the values; inside one the raw line is added to the briefing's text
 * until "end". The size line has to come before lines that give tiles or metres, because these are
 * checked against the map's size. List entries are appended in recipe order, and settings that are
 * not given keep the defaults of the struct.
 */
#include "tools/scengen/ScenarioRecipe.h"

#include <cstdlib>
#include <sstream>

#include "tools/common/RecipeLines.h"

namespace scengen {

namespace {

// The error texts of size, hill and unit repeat some of these limits as plain numbers (1-250,
// 0-18), so change both together.
constexpr int32_t kMaxTiles = 250;
constexpr int32_t kCatalogueRows = 704;
constexpr int32_t kCountries = 19;
constexpr size_t kMaxDescription = 127;
constexpr size_t kMaxName = 31;

/// A signed whole number in [low, high].
bool readInt(const std::string& s, int64_t low, int64_t high, int32_t& out) {
    // The sign is taken off and the magnitude capped at 999,999,999, so neither the negation nor
    // the cast to int32_t can overflow. "-20" is read as 20 and turned back into -20 before the
    // range check.
    const bool negative = !s.empty() && s[0] == '-';
    int64_t n = 0;
    if (!tools::readWholeNumber(negative ? s.substr(1) : s, 0, 999999999, n)) {
        return false;
    }
    n = negative ? -n : n;
    if (n < low || n > high) {
        return false;
    }
    // Written only on success; a refused word leaves the caller's default in place.
    out = static_cast<int32_t>(n);
    return true;
}

/// A decimal number in [low, high] (digits, a sign and one point only).
bool readNumber(const std::string& s, float low, float high, float& out) {
    // strtod alone would also take exponents, hexadecimal, "inf", "nan" and leading spaces; the
    // character set keeps these out.
    if (s.empty() || s.size() > 12 || s.find_first_not_of("-.0123456789") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // The end check catches what the character set lets through, such as "1.2.3", "5-3" or a lone
    // "-", where strtod stops early.
    if (end != s.c_str() + s.size() || value < low || value > high) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

/// The rest of the line after the keyword, as written.
std::string restOf(const std::string& line, const std::string& keyword) {
    // The keyword is the line's first word, so the first match is the right one. Working on the
    // raw line keeps the spacing inside the text, which the split words would lose; trailing
    // blanks stay too.
    const size_t at = line.find(keyword) + keyword.size();
    const size_t start = line.find_first_not_of(" \t", at);
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Keeps a reference to the scenario, which has to outlive it. The readers of list entries fill a
// local record and append it only once the whole line has passed; size and the settings write
// straight into the scenario.
class Reader {
public:
    explicit Reader(Scenario& s) : s_(s) {}

    /// One line of the recipe outside a briefing; an error or "".
    std::string read(const std::vector<std::string>& w, const std::string& line) {
        const std::string& key = w[0];
        if (key == "name" || key == "description") {
            return readText(key, line);
        }
        if (key == "size") {
            return expect(w, 3) && readInt(w[1], 1, kMaxTiles, s_.tilesX) &&
                           readInt(w[2], 1, kMaxTiles, s_.tilesY)
                       ? ""
                       : "size takes the width and height in tiles, 1-250";
        }
        if (key == "date" || key == "season" || key == "turns" || key == "light" || key == "weather" ||
            key == "ground" || key == "attacker" || key == "seed" || key == "fill") {
            return readSetting(w);
        }
        if (key == "rect" || key == "zone" || key == "bridge") {
            return readRect(w);
        }
        if (key == "building") {
            return readBuilding(w);
        }
        if (key == "hill") {
            return readHill(w);
        }
        if (key == "road") {
            return readRoad(w);
        }
        if (key == "wall" || key == "hedge" || key == "bocage") {
            return readWall(w);
        }
        if (key == "flag") {
            return readFlag(w);
        }
        if (key == "unit" || key == "units") {
            return readUnits(w);
        }
        // An unknown keyword is an error, so a misspelt line cannot silently drop a part of the
        // map.
        return "unknown word " + key;
    }

private:
    static bool expect(const std::vector<std::string>& w, size_t n) { return w.size() == n; }

    std::string readText(const std::string& key, const std::string& line) {
        const std::string text = restOf(line, key);
        const size_t most = key == "name" ? kMaxName : kMaxDescription;
        // The limits count bytes, so a letter outside ASCII takes more than one in UTF-8. The text
        // comes from the raw line, where a '#' and all after it would become part of it; such a
        // line is refused.
        if (text.empty() || text.size() > most || text.find('#') != std::string::npos) {
            return key + " takes a text of 1-" + std::to_string(most) + " characters";
        }
        if (key == "name" && text.find_first_of("/\\:.") != std::string::npos) {
            return "a name is a file name: no folders, points or colons";
        }
        (key == "name" ? s_.name : s_.description) = text;
        return "";
    }

    std::string readSetting(const std::vector<std::string>& w) {
        struct Setting {
            const char* key;
            int32_t* value;
            int32_t low, high;
        };
        // The table holds int32_t targets but the scenario's seed is unsigned, so the seed is read
        // here and copied over after its check.
        int32_t seed = 0;
        // Built on each call because it points into this scenario and at the local seed. The
        // bounds are inclusive and also feed the error text. A new setting needs its key here and
        // in read(): missing there it is an "unknown word", missing here an "unknown setting".
        const Setting settings[] = {
            {"date", &s_.date, 4406, 4505},
            {"season", &s_.season, 0, 3},
            {"turns", &s_.turns, 1, 99},
            {"light", &s_.timeOfDay, 0, 2},
            {"weather", &s_.weather, 0, 5},
            {"ground", &s_.ground, 0, 8},
            {"attacker", &s_.attacker, 0, 2},
            {"seed", &seed, 0, 999999999},
            {"fill", &s_.baseRow, 0, kCatalogueRows - 1},
        };
        for (const Setting& setting : settings) {
            if (w[0] == setting.key) {
                if (!expect(w, 2) || !readInt(w[1], setting.low, setting.high, *setting.value)) {
                    return w[0] + " takes one number, " + std::to_string(setting.low) + "-" +
                           std::to_string(setting.high);
                }
                if (w[0] == "seed") {
                    s_.seed = static_cast<uint32_t>(seed);
                }
                return "";
            }
        }
        return "unknown setting";
    }

    bool readTiles(const std::string& x, const std::string& y, int32_t& tx, int32_t& ty,
                   int32_t slack = 0) const {
        // Before the size line tilesX is 0, and every tile is refused. The slack widens the range
        // on each side: on a map 100 tiles wide, 0 admits 0 to 99 and 1 admits -1 to 100.
        return s_.tilesX > 0 && readInt(x, -slack, s_.tilesX - 1 + slack, tx) &&
               readInt(y, -slack, s_.tilesY - 1 + slack, ty);
    }

    std::string readRect(const std::vector<std::string>& w) {
        TileRect r;
        const bool zone = w[0] == "zone";
        // The order counts: x0 and y0 have to be read first, since they set the lower bounds of x1
        // and y1. The upper ends are exclusive and may equal the map's size, so on a map 50 wide
        // an x0 of 49 leaves only 50 for x1.
        const bool ok = expect(w, 6) && readInt(w[1], 0, zone ? 6 : kCatalogueRows - 1, r.value) &&
                        readTiles(w[2], w[3], r.x0, r.y0) && readInt(w[4], r.x0 + 1, s_.tilesX, r.x1) &&
                        readInt(w[5], r.y0 + 1, s_.tilesY, r.y1);
        if (!ok) {
            return w[0] + " takes a " + (zone ? "zone 0-6" : "catalogue row") +
                   " and the tiles x0 y0 x1 y1 (x0 < x1, y0 < y1), on the map of the size given before";
        }
        (zone ? s_.zones : w[0] == "bridge" ? s_.bridges : s_.rects).push_back(r);
        return "";
    }

    std::string readBuilding(const std::vector<std::string>& w) {
        TileRect r;
        if (!expect(w, 4) || !readInt(w[1], 0, kCatalogueRows - 1, r.value) ||
            !readTiles(w[2], w[3], r.x0, r.y0)) {
            return "building takes a catalogue row and a tile x y on the map";
        }
        // A building is a rectangle of one tile in the same list as the rect lines, so it keeps
        // its place in their order. "building 300 10 12" becomes row 300 with x 10 to 11 and y 12
        // to 13, upper ends excluded.
        r.x1 = r.x0 + 1;
        r.y1 = r.y0 + 1;
        s_.rects.push_back(r);
        return "";
    }

    std::string readHill(const std::vector<std::string>& w) {
        Hill h;
        // Only the centre has to lie on the map; the radius may reach past its edge. Negative
        // levels make a hollow.
        if (!expect(w, 5) || !readTiles(w[1], w[2], h.x, h.y) || !readInt(w[3], 1, kMaxTiles, h.radius) ||
            !readInt(w[4], -20, 20, h.levels)) {
            return "hill takes a tile x y on the map, a radius of 1-250 tiles and -20 to 20 contour levels";
        }
        s_.hills.push_back(h);
        return "";
    }

    std::string readRoad(const std::vector<std::string>& w) {
        Road road;
        // Kept because a bend that no road piece makes is found only when the road is built, after
        // the recipe has been read.
        road.line = line_;
        // The keyword, the surface and pairs of coordinates make an even count: "road dirt 0 5 9
        // 5" has six words and two points, while a seventh would be half a point.
        if (w.size() < 6 || w.size() % 2 != 0 || (w[1] != "dirt" && w[1] != "paved")) {
            return "road takes dirt or paved and at least two tiles x y";
        }
        road.paved = w[1] == "paved";
        for (size_t i = 2; i < w.size(); i += 2) {
            std::array<int32_t, 2> p{};
            if (!readTiles(w[i], w[i + 1], p[0], p[1], 1)) {
                return "a road's tiles lie on the map or one tile off it";
            }
            road.points.push_back(p);
        }
        s_.roads.push_back(road);
        return "";
    }

    std::string readWall(const std::vector<std::string>& w) {
        WallPiece piece;
        // read() sends only wall, hedge and bocage here, so what is neither of the other two is
        // stone.
        piece.kind = w[0] == "hedge"    ? WallKind::kHedge
                     : w[0] == "bocage" ? WallKind::kBocage
                                        : WallKind::kStone;
        if (!expect(w, 5) || !readInt(w[1], 0, 16, piece.entry) || !readInt(w[2], 0, 3, piece.turns) ||
            !readTiles(w[3], w[4], piece.x, piece.y)) {
            return w[0] + " takes a piece 0-16, quarter turns 0-3 and its south-west tile x y on the map";
        }
        s_.walls.push_back(piece);
        return "";
    }

    std::string readFlag(const std::vector<std::string>& w) {
        Flag flag;
        if (!expect(w, 4) || !readMetres(w[1], w[2], flag.x, flag.y) ||
            (w[3] != "large" && w[3] != "small")) {
            return "flag takes a point x y in metres on the map and large or small";
        }
        flag.large = w[3] == "large";
        s_.flags.push_back(flag);
        return "";
    }

    bool readMetres(const std::string& x, const std::string& y, float& mx, float& my) const {
        // A tile is 20 metres wide, so a map of 50 tiles takes 0 to 1000, the far edge included.
        // Testing tilesX is enough, as the size line sets both sides.
        return s_.tilesX > 0 && readNumber(x, 0.0f, s_.tilesX * 20.0f, mx) &&
               readNumber(y, 0.0f, s_.tilesY * 20.0f, my);
    }

    // unit CATEGORY ROW COUNTRY EXPERIENCE X Y HEADING
    // units CATEGORY ROW COUNTRY EXPERIENCE X Y HEADING COUNT DX DY
    std::string readUnits(const std::vector<std::string>& w) {
        UnitLine u;
        const bool many = w[0] == "units";
        // The word count is checked first so that the indexes after it exist; words 8 to 10 are
        // touched only for "units". A single unit keeps the count of 1 and the zero step. Only the
        // first unit's point is checked against the map: a count of 3 from x 100 with a step of 40
        // stands at 100, 140 and 180.
        const bool ok =
            expect(w, many ? 11 : 8) && readInt(w[1], 0, 2, u.category) && readInt(w[2], 0, 999, u.row) &&
            readInt(w[3], 0, kCountries - 1, u.country) && readInt(w[4], 0, 5, u.experience) &&
            readMetres(w[5], w[6], u.x, u.y) && readNumber(w[7], -360.0f, 360.0f, u.heading) &&
            (!many || (readInt(w[8], 1, 99, u.count) && readNumber(w[9], -500.0f, 500.0f, u.stepX) &&
                       readNumber(w[10], -500.0f, 500.0f, u.stepY)));
        if (!ok) {
            return many ? "units takes a category 0-2, a table row, a country 0-18, an experience 0-5, a "
                          "point "
                          "x y in metres, a heading in degrees, a count and the step dx dy in metres"
                        : "unit takes a category 0-2, a table row, a country 0-18, an experience 0-5, a "
                          "point x y "
                          "in metres and a heading in degrees";
        }
        s_.units.push_back(u);
        return "";
    }

    Scenario& s_;

public:
    // To be set before each read(), since a road copies it.
    int line_ = 0;
};

// The numbers are the indexes of Scenario::briefings; -1 stands for an unknown word.
int32_t briefingIndex(const std::string& which) {
    return which == "axis" ? 0 : which == "allied" ? 1 : which == "overall" ? 2 : -1;
}

}  // namespace

// Nothing is cleared first: lists are appended to, and a briefing that already has text counts as
// given twice. Pass a fresh Scenario, and drop it on failure, since the lines before the bad one
// are already in it.
bool readScenarioRecipe(const std::string& text, Scenario& scenario, std::string& error) {
    Reader reader(scenario);
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int32_t briefing = -1;  // the briefing being read, -1 outside one
    auto fail = [&](const std::string& what) {
        error = std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // getline cuts at '\n' only, so a file with Windows line ends leaves a '\r' that would
        // keep "end" from matching.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (briefing >= 0) {
            // A briefing runs up to a line "end". The recipe's lines of a paragraph join with a space, for
            // the game breaks its lines itself; a blank line parts two paragraphs with Windows line ends.
            if (line == "end") {
                briefing = -1;
                continue;
            }
            // The lines "A", "B", a blank one and "C" give "A B\r\n\r\nC". Only a line without any
            // characters parts paragraphs; one of spaces is joined as text. Keywords and '#' have
            // no meaning here.
            std::string& briefingText = scenario.briefings[static_cast<size_t>(briefing)];
            if (line.empty()) {
                briefingText += "\r\n\r\n";
            } else if (briefingText.empty() || briefingText.back() == '\n') {
                briefingText += line;
            } else {
                briefingText += ' ' + line;
            }
            continue;
        }
        const std::vector<std::string> w = tools::recipeWords(line);
        if (w.empty()) {
            continue;
        }
        if (w[0] == "briefing") {
            briefing = w.size() == 2 ? briefingIndex(w[1]) : -1;
            if (briefing < 0) {
                return fail("briefing takes axis, allied or overall");
            }
            // The test is for text, so a briefing closed without any may be opened again.
            if (!scenario.briefings[static_cast<size_t>(briefing)].empty()) {
                return fail("that briefing is given twice");
            }
            continue;
        }
        reader.line_ = number;
        const std::string problem = reader.read(w, line);
        if (!problem.empty()) {
            return fail(problem);
        }
    }
    // The text ran out inside a briefing; the number reported is that of the last line, not of the
    // one that opened it.
    if (briefing >= 0) {
        return fail("a briefing without its end line");
    }
    // Checked at the end, as the name may stand anywhere in the recipe. An empty text fails here
    // with line number 0.
    if (scenario.name.empty() || scenario.tilesX == 0) {
        return fail("a scenario needs its name and size");
    }
    return true;
}

}  // namespace scengen
