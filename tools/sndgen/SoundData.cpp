/*
 * Turns the tool's line-based text files into records and works out from them which sound numbers
 * must exist. The parsers for recipes, voices and the manifest share eachLine, which splits a line
 * into words and files errors under the line number, while small helpers read numbers, ranges,
 * lengths and kinds. A line becomes a record only when all of it is valid, and a bad line does not
 * stop the ones after it. requirements then merges manifest entries, voice blocks and unit sounds
 * into one map with a single rule per number.
 */
#include "tools/sndgen/SoundData.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "app/toolkit/Folders.h"
#include "tools/sndgen/Dsp.h"

namespace sndgen {

bool isStereo(SoundKind kind) {
    return kind == SoundKind::Stream || kind == SoundKind::LoopingStream;
}

bool isLooping(SoundKind kind) {
    return kind == SoundKind::Loop || kind == SoundKind::LoopingStream;
}

// Also the spelling that parseKind accepts, so a word changed here changes the manifest's syntax
// as well as the messages.
const char* kindName(SoundKind kind) {
    switch (kind) {
        case SoundKind::Sample:
            return "sample";
        case SoundKind::Loop:
            return "loop";
        case SoundKind::Stream:
            return "stream";
        case SoundKind::LoopingStream:
            return "looping-stream";
    }
    return "?";
}

// The fallback covers only a missing parameter. One that is present is read as far as it looks
// like a number, so "0.3s" gives 0.3 and a plain word gives 0.
double Recipe::number(const std::string& name, double fallback) const {
    auto it = params.find(name);
    if (it == params.end()) {
        return fallback;
    }
    return std::strtod(it->second.c_str(), nullptr);
}

// A parameter written as "name=" is present, so it gives the empty text and not the fallback.
std::string Recipe::text(const std::string& name, const std::string& fallback) const {
    auto it = params.find(name);
    return it == params.end() ? fallback : it->second;
}

namespace {

// Splits a line into words; double quotes keep spaces, "#" outside quotes ends the line.
bool splitLine(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            // Opening a quote already counts as a word, so "" yields an empty one; parseVoices
            // relies on that to report an empty phrase. Quoted and bare parts that touch join up:
            // ab"c d" is the one word "abc d".
            quoted = inWord = true;
        } else if (c == '#') {
            // A word that runs into the "#" is kept: "620#x" gives "620".
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // The carriage return counts as a space because readText leaves the line ends of
            // Windows files as they are.
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    // Still inside a quote at the end of the line: the caller must not use the words.
    return !quoted;
}

// The whole word must be a number that fits an int: "12x", "+5", an empty word and an overflow are
// all refused.
bool parseInt(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool parseDouble(const std::string& s, double& out) {
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // Refuses trailing characters, and also "inf" and "nan", which strtod would accept.
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// "620" or "400-405"; numbers are 1-32767 (the game reads them as signed 16-bit).
bool parseRange(const std::string& s, int& first, int& last) {
    // The search starts at the second character so that a leading minus is not taken for the dash:
    // "-5" parses as the single number -5 and then fails the lower limit.
    size_t dash = s.find('-', 1);
    bool ok = dash == std::string::npos ? parseInt(s, first) && (last = first, true)
                                        : parseInt(s.substr(0, dash), first) && parseInt(s.substr(dash + 1), last);
    return ok && first >= 1 && last >= first && last <= 32767;
}

// A length in frames: "129213f", "0.04" or "0.04s", "40ms".
bool parseLength(const std::string& s, long& frames) {
    double v = 0.0;
    // Frames are taken as they stand, as a whole number, so no rounding comes between the file and
    // the rule.
    if (s.size() > 1 && s.back() == 'f') {
        int n = 0;
        if (!parseInt(s.substr(0, s.size() - 1), n) || n <= 0) {
            return false;
        }
        frames = n;
        return true;
    }
    double scale = 1.0;
    std::string body = s;
    // "ms" has to be tried before "s", since "40ms" ends in both. It becomes 40 x 0.001 x kRate,
    // rounded to the nearest frame, and a number without a unit means seconds.
    if (body.size() > 2 && body.ends_with("ms")) {
        scale = 0.001;
        body.resize(body.size() - 2);
    } else if (body.size() > 1 && body.back() == 's') {
        body.pop_back();
    }
    if (!parseDouble(body, v) || v <= 0.0) {
        return false;
    }
    frames = std::lround(v * scale * kRate);
    return true;
}

// "30-80ms", "1.5-2.5s", "<=1.45s", "=129213f", "20s" (exactly).
bool parseRule(const std::string& s, LengthRule& rule) {
    // The rule's own wording is kept for the check's message about a wrong length.
    rule.text = s;
    if (s.starts_with("<=")) {
        // An upper limit alone still asks for at least one frame.
        rule.low = 1;
        return parseLength(s.substr(2), rule.high);
    }
    std::string body = s.starts_with("=") ? s.substr(1) : s;
    size_t dash = body.find('-');
    if (dash == std::string::npos) {
        if (!parseLength(body, rule.low)) {
            return false;
        }
        // One length, with or without "=", sets both ends, so the file must match it to the frame.
        rule.high = rule.low;
        return true;
    }
    // The unit after the second number serves both: "30-80ms".
    std::string second = body.substr(dash + 1);
    // For "30-80ms" the suffix is "ms", and the first part is read as "30ms". A unit written after
    // both numbers is refused, because the first would then carry it twice.
    size_t unit = second.find_first_not_of("0123456789.");
    std::string suffix = unit == std::string::npos ? "" : second.substr(unit);
    return parseLength(body.substr(0, dash) + suffix, rule.low) && parseLength(second, rule.high) &&
           rule.low <= rule.high;
}

bool parseKind(const std::string& s, SoundKind& kind) {
    for (SoundKind k : {SoundKind::Sample, SoundKind::Loop, SoundKind::Stream, SoundKind::LoopingStream}) {
        if (s == kindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

// Calls parse(words, lineNumber) for every line that is not blank; a false answer records the message.
template <typename Parse>
bool eachLine(const std::string& text, const std::string& file, std::vector<std::string>& errors,
              Parse parse) {
    // Blank lines and lines with only a remark are counted too, so the numbers match what an
    // editor shows. The parser never gets an empty word list, which makes its w[0] valid, and it
    // answers with an empty message when the line was good.
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> words;
    bool ok = true;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string message;
        if (!splitLine(line, words)) {
            message = "a quote is not closed";
        } else if (!words.empty()) {
            message = parse(words, number);
        }
        if (!message.empty()) {
            errors.push_back(file + ":" + std::to_string(number) + ": " + message);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// A line such as "400-405 NAME 2s rms-18 a=1" gives one Recipe for six numbers. The recipe's name
// is not checked here; make does that with knownRecipe.
bool parseRecipes(const std::string& text, const std::string& file, std::vector<Recipe>& out,
                  std::vector<std::string>& errors) {
    return eachLine(text, file, errors, [&](const std::vector<std::string>& w, int line) -> std::string {
        Recipe r;
        r.line = line;
        if (w.size() < 4 || !parseRange(w[0], r.first, r.last)) {
            return "expected: number or range, recipe, length, level, parameters";
        }
        r.kind = w[1];
        if (!parseLength(w[2], r.frames)) {
            return "bad length \"" + w[2] + "\"";
        }
        std::string level = w[3];
        // "rms-18" sets byRms and leaves "-18" as the level. With or without the prefix, the level
        // must be below 0.
        if (level.starts_with("rms")) {
            r.byRms = true;
            level = level.substr(3);
        }
        if (!parseDouble(level, r.level) || r.level >= 0.0) {
            return "the level must be below 0 dBFS";
        }
        for (size_t i = 4; i < w.size(); ++i) {
            // Splits at the first "=", so a value may itself contain one: "a=b=c" stores "b=c"
            // under a. A name given twice keeps its last value.
            size_t eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0) {
                return "parameter \"" + w[i] + "\" is not name=value";
            }
            r.params[w[i].substr(0, eq)] = w[i].substr(eq + 1);
        }
        out.push_back(std::move(r));
        return {};
    });
}

bool parseVoices(const std::string& text, const std::string& file, std::vector<VoiceLine>& out,
                 std::vector<std::string>& errors) {
    return eachLine(text, file, errors, [&](const std::vector<std::string>& w, int line) -> std::string {
        VoiceLine v;
        v.line = line;
        // The count is exact, so a phrase of several words has to stand in quotes.
        if (w.size() != 6 || !parseInt(w[0], v.number) || v.number < 1 || v.number > 32767) {
            return "expected: number, language, \"phrase\", speaker, pitch, speed";
        }
        v.language = w[1];
        v.phrase = w[2];
        v.speaker = w[3];
        if (!parseInt(w[4], v.pitch) || v.pitch < 0 || v.pitch > 99) {
            return "pitch must be 0-99";
        }
        if (!parseInt(w[5], v.speed) || v.speed < 80 || v.speed > 450) {
            return "speed must be 80-450 words a minute";
        }
        // Allows names like "en-gb" and refuses capitals, spaces, slashes and an empty word. The
        // phrase is held to no such alphabet.
        auto plain = [](const std::string& s) {
            return !s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
        };
        if (!plain(v.language) || !plain(v.speaker)) {
            return "language and speaker are espeak-ng names (lower case, digits, -)";
        }
        if (v.phrase.empty()) {
            return "the phrase is empty";
        }
        out.push_back(std::move(v));
        return {};
    });
}

// The first word picks the form of the line: "units", "voices", or else a number or range that
// starts a plain entry.
bool parseManifest(const std::string& text, const std::string& file, Manifest& out,
                   std::vector<std::string>& errors) {
    return eachLine(text, file, errors, [&](const std::vector<std::string>& w, int) -> std::string {
        if (w[0] == "units") {
            // units NAME RANGE KIND LENGTH PART
            UnitGroup g;
            if (w.size() != 6 || !parseRange(w[2], g.first, g.last) || !parseKind(w[3], g.kind) ||
                !parseRule(w[4], g.length)) {
                return "expected: units, name, range, kind, length rule, part";
            }
            g.name = w[1];
            g.part = w[5];
            out.unitGroups.push_back(std::move(g));
            return {};
        }
        if (w[0] == "voices") {
            // voices BASE NATION LENGTH PART COUNT x 15
            VoiceBlock b;
            // A block's last number is base + kVoiceBlockSpan - 1, which must not pass 32767.
            if (w.size() != 5 + kVoiceKinds || !parseInt(w[1], b.base) || b.base < 1 ||
                b.base + kVoiceBlockSpan > 32768 || !parseRule(w[3], b.length)) {
                return "expected: voices, base, nation, length rule, part, 15 variant counts";
            }
            b.nation = w[2];
            b.part = w[4];
            for (int k = 0; k < kVoiceKinds; ++k) {
                // requirements gives each kind ten numbers in a row, so an eleventh variant would
                // fall on the first number of the next kind.
                if (!parseInt(w[5 + static_cast<size_t>(k)], b.variants[static_cast<size_t>(k)]) ||
                    b.variants[static_cast<size_t>(k)] < 0 || b.variants[static_cast<size_t>(k)] > 10) {
                    return "a variant count must be 0-10";
                }
            }
            out.voiceBlocks.push_back(std::move(b));
            return {};
        }
        ManifestEntry e;
        if (w.size() < 4 || !parseRange(w[0], e.first, e.last) || !parseKind(w[1], e.kind) ||
            !parseRule(w[2], e.length)) {
            return "expected: number or range, kind, length rule, part, what";
        }
        e.part = w[3];
        // The remaining words are joined again with single spaces as free text, which may be
        // empty.
        for (size_t i = 4; i < w.size(); ++i) {
            e.what += (i > 4 ? " " : "") + w[i];
        }
        out.entries.push_back(std::move(e));
        return {};
    });
}

// Takes N from lines of the form "sound N", ignores whatever follows it, and passes over other
// lines without an error. Repeats are kept here; requirements drops them.
std::vector<int> parseUnitSounds(const std::string& text) {
    std::vector<int> sounds;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        int number = 0;
        if (words >> tag && tag == "sound" && words >> number) {
            sounds.push_back(number);
        }
    }
    return sounds;
}

// Builds the rule for each number in a fixed order: entries, voice blocks, unit sounds. The first
// to name a number keeps it, and a later one is only reported, so that order decides which rule
// the file is checked against.
std::map<int, Requirement> requirements(const Manifest& manifest, const std::vector<int>& unitSounds,
                                        std::vector<std::string>& errors) {
    std::map<int, Requirement> need;
    auto add = [&](int number, Requirement r) {
        auto [it, fresh] = need.emplace(number, r);
        if (!fresh) {
            errors.push_back("sound " + std::to_string(number) + " is named twice (" + it->second.source +
                             ", " + r.source + ")");
        }
    };
    for (const ManifestEntry& e : manifest.entries) {
        for (int n = e.first; n <= e.last; ++n) {
            add(n, {e.kind, e.length, e.part, "manifest"});
        }
    }
    for (const VoiceBlock& b : manifest.voiceBlocks) {
        for (int k = 0; k < kVoiceKinds; ++k) {
            for (int v = 0; v < b.variants[static_cast<size_t>(k)]; ++v) {
                // With base 2000, kind 3 and variant 2 the number is 2032. A count of 0 asks for
                // nothing of that kind.
                add(b.base + 10 * k + v, {SoundKind::Sample, b.length, b.part, "voices " + b.nation});
            }
        }
    }
    // The set drops repeats, so a sound that several units share is not reported as named twice.
    for (int sound : std::set<int>(unitSounds.begin(), unitSounds.end())) {
        // Tests against the whole span of the block, including numbers that no variant uses yet.
        // The sound is reported here and still goes on to get its rule below.
        for (const VoiceBlock& b : manifest.voiceBlocks) {
            if (b.holds(sound)) {
                errors.push_back(soundFileName(sound) + ": sound " + std::to_string(sound) +
                                 " of the unit tables lies in the " +
                                 b.nation + " voice block " + std::to_string(b.base) + "-" +
                                 std::to_string(b.base + kVoiceBlockSpan - 1));
            }
        }
        // When groups overlap, the last one in the manifest that contains the sound gives the
        // rule.
        const UnitGroup* group = nullptr;
        for (const UnitGroup& g : manifest.unitGroups) {
            if (sound >= g.first && sound <= g.last) {
                group = &g;
            }
        }
        // Without a group there is no kind or length to check against, so the sound gets an error
        // and no entry in the map.
        if (!group) {
            errors.push_back(soundFileName(sound) + ": sound " + std::to_string(sound) +
                             " of the unit tables lies in no unit group");
            continue;
        }
        add(sound, {group->kind, group->length, group->part, "units " + group->name});
    }
    return need;
}

// Binary mode keeps each byte as it is, which toolKey needs when it reads a program file. On
// failure out is left alone; an empty file counts as read and gives empty text.
bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace sndgen
