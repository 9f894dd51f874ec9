#pragma once
// The readable sources of the game's sounds: the recipes (sounds.txt), the voice lines (voices.txt) and the
// manifest (manifest.txt) that says which numbers the game asks for and what each file must be.
#include <array>
#include <map>
#include <string>
#include <vector>

namespace sndgen {

/// How the game plays a file: from memory once or looping (mono), or streamed once or looping (stereo).
enum class SoundKind { Sample, Loop, Stream, LoopingStream };

bool isStereo(SoundKind kind);
bool isLooping(SoundKind kind);
const char* kindName(SoundKind kind);

/// A length a file must have, in frames: between low and high inclusive.
struct LengthRule {
    long low = 0;
    long high = 0;
    std::string text;  ///< as written, for messages
    bool holds(long frames) const { return frames >= low && frames <= high; }
};

/// One line of sounds.txt: a number or range made by one recipe.
struct Recipe {
    int first = 0;
    int last = 0;
    std::string kind;  ///< the recipe's name
    long frames = 0;   ///< length of each file
    bool byRms = false;
    double level = 0.0;  ///< peak dBFS, or RMS dBFS when byRms
    std::map<std::string, std::string> params;
    int line = 0;

    /// A numeric parameter, or fallback when it is not given.
    double number(const std::string& name, double fallback) const;
    /// A text parameter, or fallback.
    std::string text(const std::string& name, const std::string& fallback) const;
};

/// One line of voices.txt.
struct VoiceLine {
    int number = 0;
    std::string language;  ///< an espeak-ng voice name
    std::string phrase;
    std::string speaker;  ///< an espeak-ng variant ("m3")
    int pitch = 50;       ///< 0-99
    int speed = 170;      ///< words a minute
    int line = 0;
};

/// A numbered entry of the manifest.
struct ManifestEntry {
    int first = 0;
    int last = 0;
    SoundKind kind = SoundKind::Sample;
    LengthRule length;
    std::string part;
    std::string what;
};

/// Numbers that the unit tables name (weapon reports, engines): the range they must fall in and their rule.
struct UnitGroup {
    std::string name;
    int first = 0;
    int last = 0;
    SoundKind kind = SoundKind::Sample;
    LengthRule length;
    std::string part;
};

inline constexpr int kVoiceKinds = 15;
/// Voices live at base + 10 x kind + variant; the block reserves base to base + 149.
inline constexpr int kVoiceBlockSpan = 150;

/// A nationality's voices: its base and how many variants each voice kind has.
struct VoiceBlock {
    int base = 0;
    std::string nation;
    std::array<int, kVoiceKinds> variants{};
    LengthRule length;
    std::string part;
    bool holds(int number) const { return number >= base && number < base + kVoiceBlockSpan; }
};

struct Manifest {
    std::vector<ManifestEntry> entries;
    std::vector<UnitGroup> unitGroups;
    std::vector<VoiceBlock> voiceBlocks;
};

/// What a number must be, once the manifest and the unit tables' list have been put together.
struct Requirement {
    SoundKind kind = SoundKind::Sample;
    LengthRule length;
    std::string part;
    std::string source;  ///< "manifest", "voices", or the unit group
};

/// Parsers: each appends "file:line: message" to errors and answers false on a broken line.
bool parseRecipes(const std::string& text, const std::string& file, std::vector<Recipe>& out,
                  std::vector<std::string>& errors);
bool parseVoices(const std::string& text, const std::string& file, std::vector<VoiceLine>& out,
                 std::vector<std::string>& errors);
bool parseManifest(const std::string& text, const std::string& file, Manifest& out,
                   std::vector<std::string>& errors);
/// The sound numbers of the unit build's manifest ("sound N path" lines).
std::vector<int> parseUnitSounds(const std::string& text);

/// Every number the game asks for and its rule: the manifest's numbers, the voices of its variant tables
/// and the unit tables' sounds in their groups. A unit sound outside every group, or inside a voice block,
/// is an error.
std::map<int, Requirement> requirements(const Manifest& manifest, const std::vector<int>& unitSounds,
                                        std::vector<std::string>& errors);

/// Reads a whole text file; false when it cannot be read.
bool readText(const std::string& path, std::string& out);

}  // namespace sndgen
