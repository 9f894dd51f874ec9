// Reading the model manifest.
#include "models/ModelManifest.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "units/ModelDrawState.h"

namespace {

// Both id limits are inclusive, so vehicle ids run 0-98 and gun ids 0-22. The ranges overlap,
// which is why an id names a row only together with its form.
constexpr int32_t kMaxVehicleModelId = 98;
constexpr int32_t kMaxGunModelId = 22;
// Slots count from 0, so the highest is one less than the slot count. The error texts in
// `readField` spell the range out as 0-16, so a change to `kPartTextureSlots` needs those strings
// changed with it.
constexpr int32_t kMaxSlot = kPartTextureSlots - 1;

// Read in both directions: `readField` looks up the kind by its text, `rigKindName` the text by
// its kind. A new rig kind needs an entry here and a larger array size; without the entry the
// manifest cannot name it and `rigKindName` gives "?".
constexpr std::array<std::pair<ModelRigKind, const char*>, 11> kRigNames = {{
    {ModelRigKind::kFixed, "fixed"},
    {ModelRigKind::kTurret, "turret"},
    {ModelRigKind::kTurretOnPivot, "turret-on-pivot"},
    {ModelRigKind::kOnePivot, "one-pivot"},
    {ModelRigKind::kFull, "full"},
    {ModelRigKind::kFullNoFlash, "full-no-flash"},
    {ModelRigKind::kTurretPivot, "turret-pivot"},
    {ModelRigKind::kPivotTwice, "pivot-twice"},
    {ModelRigKind::kFullSecondFrame, "full-second-frame"},
    {ModelRigKind::kQuads, "quads"},
    {ModelRigKind::kGun, "gun"},
}};

// Splits on spaces, tabs and carriage returns, so a line ending in CRLF leaves no stray character
// on its last word: "  rig full\r" gives "rig" and "full". The words are views into the line, not
// copies, and hold only while the manifest text lives.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        // Trailing blanks bring the scan to the end of the line with nothing gathered; without
        // this test they would add an empty word.
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Takes unsigned decimal digits alone, with both bounds inclusive; a sign, a blank or an empty
// word fails. `out` is written only on success, so a caller's default survives a failed read.
bool readInt(std::string_view word, int32_t low, int32_t high, int32_t& out) {
    // Nine digits reach at most 999999999, which fits an int32_t, so the sum below cannot overflow
    // before the range is tested.
    if (word.empty() || word.size() > 9) {
        return false;
    }
    int32_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

/// A decimal read to the float it names; only finite numbers.
bool readFloat(std::string_view word, float& out) {
    if (word.empty() || word.size() > 40) {
        return false;
    }
    // `strtof` needs a terminated string, which a view into the manifest text does not give. The
    // character test that follows also keeps out forms `strtof` would take, such as "inf", "nan",
    // hexadecimal and leading blanks.
    std::string text(word);
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) {
            return false;
        }
    }
    char* end = nullptr;
    // `strtof` sets errno on a range error but does not clear it on success, so an old ERANGE
    // would otherwise reject a good number.
    errno = 0;
    float value = std::strtof(text.c_str(), &end);
    // The end pointer must reach the end of the word, or "1.5-2" would pass as 1.5.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// Three spellings set the two flags: "5" is bound and not optional, "(5)" is neither bound nor
// optional, "[5]" is both. "c" gives the colour group, which has no slot. Mismatched or empty
// brackets stay on the word and then fail as a number.
bool readGroup(std::string_view word, ManifestGroup& group) {
    group = ManifestGroup{};
    if (word == "c") {
        group.slot = ManifestGroup::kColour;
        return true;
    }
    if (word.size() >= 3 &&
        ((word.front() == '(' && word.back() == ')') || (word.front() == '[' && word.back() == ']'))) {
        group.bound = word.front() == '[';
        group.optional = word.front() == '[';
        word = word.substr(1, word.size() - 2);
    }
    return readInt(word, 0, kMaxSlot, group.slot);
}

// A strip is side, sign and count run together: "L-14" gives the left track, sign -1 and 14
// triangles. The sign character is taken off before the number is read, since `readInt` accepts
// digits alone.
bool readStrip(std::string_view word, ManifestStrip& strip) {
    if (word.size() < 3 || (word[0] != 'L' && word[0] != 'R') || (word[1] != '+' && word[1] != '-')) {
        return false;
    }
    strip.side = word[0] == 'L' ? TrackSide::kLeft : TrackSide::kRight;
    strip.sign = word[1] == '+' ? 1 : -1;
    return readInt(word.substr(2), 1, 255, strip.triangles);
}

// Three numbers give the full x, y, z form; a fourth word narrows it to the named axes. All three
// numbers are required even for "y", which uses one of them.
bool readPivot(const std::vector<std::string_view>& values, ModelPivot& pivot) {
    if (values.size() != 3 && values.size() != 4) {
        return false;
    }
    if (!readFloat(values[0], pivot.x) || !readFloat(values[1], pivot.y) || !readFloat(values[2], pivot.z)) {
        return false;
    }
    pivot.form = PivotForm::kXYZ;
    if (values.size() == 4) {
        if (values[3] == "xy") {
            pivot.form = PivotForm::kXY;
        } else if (values[3] == "yz") {
            pivot.form = PivotForm::kYZ;
        } else if (values[3] == "y") {
            pivot.form = PivotForm::kY;
        } else {
            return false;
        }
    }
    return true;
}

/// Reads one field line into the row; a message on a fault.
std::string readField(std::string_view name, const std::vector<std::string_view>& values,
                      ModelManifestRow& row) {
    // Gives an empty view unless the field has exactly one value. The number readers refuse an
    // empty word and no rig or triangle name matches it, so a missing or surplus value ends in the
    // field's own error message.
    auto one = [&]() -> std::string_view { return values.size() == 1 ? values[0] : std::string_view(); };
    auto count = [&](int32_t& out) -> std::string {
        return readInt(one(), 0, 100000, out) ? "" : std::string(name) + " wants one count";
    };
    // Replaces the list, so a stage given twice keeps its last line. A lone "-" states an empty
    // stage on purpose, while a field with no values at all is a fault.
    auto groups = [&](std::vector<ManifestGroup>& out) -> std::string {
        out.clear();
        if (values.size() == 1 && values[0] == "-") {
            return "";
        }
        for (std::string_view word : values) {
            ManifestGroup group;
            if (!readGroup(word, group)) {
                return std::string(name) + ": \"" + std::string(word) +
                       "\" is not a slot 0-16, (slot), [slot] or c";
            }
            out.push_back(group);
        }
        return out.empty() ? std::string(name) + " lists no group (\"-\" for none)" : "";
    };
    if (name == "rig") {
        for (const auto& [kind, text] : kRigNames) {
            if (one() == text) {
                row.rig = kind;
                return "";
            }
        }
        return "rig \"" + std::string(one()) + "\" is not a rig kind";
    }
    if (name == "triangles") {
        if (one() == "table" || one() == "value" || one() == "none") {
            row.triangles = one() == "table"   ? TriangleForm::kTable
                            : one() == "value" ? TriangleForm::kValue
                                               : TriangleForm::kNone;
            return "";
        }
        return "triangles is table, value or none";
    }
    if (name == "hull" || name == "turret" || name == "gun" || name == "barrel") {
        // Any stage field marks the row as staged, even one that lists "-". From then on
        // `rowSlots` and `rowStripCount` use the stage and strip lists and ignore `slotSet` and
        // `stripCount`.
        row.staged = true;
        return groups(name == "hull" ? row.hull : name == "turret" ? row.turret : name == "gun" ? row.gun : row.barrel);
    }
    if (name == "slots") {
        row.slotSet.clear();
        for (std::string_view word : values) {
            int32_t slot = 0;
            // Each slot must be greater than the one before, which rules out duplicates as well as
            // disorder: "0 3 3" fails at the second 3. `rowSlots` returns this list as it stands
            // and relies on that order.
            if (!readInt(word, 0, kMaxSlot, slot) || (!row.slotSet.empty() && slot <= row.slotSet.back())) {
                return "slots lists slots 0-16 ascending, each once";
            }
            row.slotSet.push_back(slot);
        }
        return row.slotSet.empty() ? "slots lists none" : "";
    }
    if (name == "groups")
        return count(row.groupCount);
    if (name == "optional-slot") {
        return readInt(one(), 0, kMaxSlot, row.optionalSlot) ? "" : "optional-slot wants one slot 0-16";
    }
    if (name == "footprint-off-centre") {
        row.footprintOffCentre = true;
        return values.empty() ? "" : "footprint-off-centre takes no value";
    }
    if (name == "strips") {
        row.strips.clear();
        row.stripCount = 0;
        if (values.size() == 1 && values[0] == "-") {
            return "";
        }
        // A bare number such as "6" gives a count without sides or signs. A word like "L-14" fails
        // here, leaves the count at 0 and goes on to the loop below.
        if (values.size() == 1 && readInt(values[0], 1, 255, row.stripCount)) {
            return "";
        }
        for (std::string_view word : values) {
            ManifestStrip strip;
            if (!readStrip(word, strip)) {
                return "strips: \"" + std::string(word) + "\" is not a side, sign and count such as L-14";
            }
            row.strips.push_back(strip);
        }
        // Keeps the count in step with the list, so an unstaged row that spells its strips out,
        // "L-14 R-14", still reports 2.
        row.stripCount = static_cast<int32_t>(row.strips.size());
        return row.strips.empty() ? "strips lists none (\"-\" for none)" : "";
    }
    if (name == "fans")
        return count(row.fans);
    if (name == "plain-strips")
        return count(row.plainStrips);
    if (name == "table")
        return count(row.tableTriangles);
    if (name == "value")
        return count(row.valueTriangles);
    if (name == "track-triangles")
        return count(row.trackTriangles);
    if (name == "quads")
        return count(row.quads);
    if (name == "flat-fans")
        return count(row.flatFans);
    if (name == "flat-triangles")
        return count(row.flatTriangles);
    if (name == "footprint") {
        if (one() == "none") {
            row.footprint.reset();
            return "";
        }
        // Filled aside and stored only once all four numbers have been read, so the row never
        // holds a half-read rectangle.
        ModelFootprint f;
        if (values.size() != 4 || !readFloat(values[0], f.minX) || !readFloat(values[1], f.minY) ||
            !readFloat(values[2], f.maxX) || !readFloat(values[3], f.maxY)) {
            return "footprint wants min x, min y, max x, max y or none";
        }
        row.footprint = f;
        return "";
    }
    if (name == "turret-pivot" || name == "gun-pivot") {
        ModelPivot pivot;
        if (!readPivot(values, pivot)) {
            return std::string(name) + " wants x, y, z and optionally xy, yz or y";
        }
        (name == "turret-pivot" ? row.turretPivot : row.gunPivot) = pivot;
        return "";
    }
    if (name == "muzzle") {
        if (values.size() != 3 || !readFloat(values[0], row.muzzle[0]) ||
            !readFloat(values[1], row.muzzle[1]) || !readFloat(values[2], row.muzzle[2])) {
            return "muzzle wants x, y, z";
        }
        // Set only after all three coordinates are read; it tells a muzzle given at the origin
        // from one not given, as both hold zeros.
        row.hasMuzzle = true;
        return "";
    }
    if (name == "muzzle-off-axis") {
        row.muzzleOffAxis = true;
        return values.empty() ? "" : "muzzle-off-axis takes no value";
    }
    if (name == "scale" || name == "recoil" || name == "lean-rest") {
        float value = 0.0f;
        if (!readFloat(one(), value)) {
            return std::string(name) + " wants one number";
        }
        if (name == "scale") {
            row.muzzleScale = value;
        } else if (name == "recoil") {
            row.recoilLength = value;
        } else {
            row.leanRest = value;
        }
        return "";
    }
    return "unknown field \"" + std::string(name) + "\"";
}

/// Opens a row from "model IDS ROUTINE"; a message on a fault.
std::string openRow(const std::vector<std::string_view>& words, ModelManifestRow& row) {
    if (words.size() != 3) {
        return "a row opens with \"model IDS ROUTINE\" or \"gun IDS ROUTINE\"";
    }
    // The caller has already let through only "model" and "gun", so whatever is not "gun" is a
    // vehicle. The form has to be known before the ids are read, because it picks their upper
    // limit.
    row.form = words[0] == "gun" ? ModelForm::kGun : ModelForm::kVehicle;
    const int32_t maxId = row.form == ModelForm::kGun ? kMaxGunModelId : kMaxVehicleModelId;
    std::string_view ids = words[1];
    // Takes one id off the front per pass: "3,5" reads 3, leaves "5", then reads 5 and ends. An
    // empty place between commas, as in "3,,5", fails in `readInt`. The ids form a single word, so
    // no blank may follow a comma.
    while (!ids.empty()) {
        size_t comma = ids.find(',');
        int32_t id = 0;
        if (!readInt(ids.substr(0, comma), 0, maxId, id)) {
            return "model ids are 0-" + std::to_string(maxId) + ", separated by commas";
        }
        row.ids.push_back(id);
        ids = comma == std::string_view::npos ? std::string_view() : ids.substr(comma + 1);
    }
    if (row.ids.empty()) {
        return "a row names its model ids";
    }
    // Copied into a string because the words only view the manifest text, which the row may
    // outlive.
    row.routine = std::string(words[2]);
    return "";
}

}  // namespace

const char* rigKindName(ModelRigKind kind) {
    for (const auto& [k, text] : kRigNames) {
        if (k == kind) {
            return text;
        }
    }
    return "?";
}

// An unstaged row's list is already ascending and unique; a staged row's is gathered from its four
// stages. Hull "3 c (3)" and turret "1" give 3, 3, 1 and so the result 1, 3, the colour group
// having no slot.
std::vector<int32_t> rowSlots(const ModelManifestRow& row) {
    if (!row.staged) {
        return row.slotSet;
    }
    std::vector<int32_t> slots;
    for (const auto* stage : {&row.hull, &row.turret, &row.gun, &row.barrel}) {
        for (const ManifestGroup& g : *stage) {
            if (g.slot != ManifestGroup::kColour) {
                slots.push_back(g.slot);
            }
        }
    }
    // `unique` drops only neighbouring equals, so the sort has to come first.
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

int32_t rowStripCount(const ModelManifestRow& row) {
    return row.staged ? static_cast<int32_t>(row.strips.size()) : row.stripCount;
}

// A linear search that returns the first row of that form holding the id. The pointer goes into
// `rows`, so adding or clearing rows invalidates it.
const ModelManifestRow* ModelManifest::find(ModelForm form, int32_t id) const {
    for (const ModelManifestRow& row : rows) {
        if (row.form != form) {
            continue;
        }
        for (int32_t rowId : row.ids) {
            if (rowId == id) {
                return &row;
            }
        }
    }
    return nullptr;
}

// Works line by line in one pass and stops at the first fault. A field belongs to the row opened
// last above it, so the order of lines matters. The result holds either the rows or an error, not
// both.
ModelManifest parseModelManifest(std::string_view text) {
    ModelManifest manifest;
    int32_t lineNumber = 0;
    // Reads `lineNumber` by reference, so the message names the line in hand. Clearing the rows
    // also discards whatever a failed field had already written into its row.
    auto fail = [&](const std::string& message) {
        manifest.rows.clear();
        manifest.error = "line " + std::to_string(lineNumber) + ": " + message;
        return manifest;
    };
    while (!text.empty()) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The comment is cut before the words are split, so a line holding only a comment counts
        // as blank, yet it still advances the line number.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) {
            continue;
        }
        // A line that gave at least one word is not empty, so `front` is valid here. Indentation
        // alone tells a field from a row opening, which matters because "gun" is both a row
        // keyword and a stage field.
        const bool indented = line.front() == ' ' || line.front() == '\t';
        if (!indented) {
            if (words[0] != "model" && words[0] != "gun") {
                return fail("a row opens with \"model\" or \"gun\"; its fields are indented");
            }
            ModelManifestRow row;
            row.line = lineNumber;
            if (std::string message = openRow(words, row); !message.empty()) {
                return fail(message);
            }
            // Done before the row is added; afterwards `find` would meet the new row itself and
            // report each of its ids as taken.
            for (int32_t id : row.ids) {
                if (manifest.find(row.form, id) != nullptr) {
                    return fail("model id " + std::to_string(id) + " has a row already");
                }
            }
            manifest.rows.push_back(std::move(row));
            continue;
        }
        // `back` on an empty vector is undefined, so a field needs an open row before it is read.
        if (manifest.rows.empty()) {
            return fail("a field before any row");
        }
        std::vector<std::string_view> values(words.begin() + 1, words.end());
        if (std::string message = readField(words[0], values, manifest.rows.back()); !message.empty()) {
            return fail(message);
        }
    }
    return manifest;
}
