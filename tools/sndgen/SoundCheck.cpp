/*
 * Compares three views of the sound set: the numbers the manifest and unit tables ask for, the
 * recipes that make them, and the WAV files on disk. loadSources parses the texts into a
 * SoundSources, and checkSoundSet hands that to a Checker, which first matches recipes with
 * requirements and then opens each required file. Findings are collected as text rather than
 * ending the run, so one pass shows them together. Files whose header and data size are right also
 * leave a row of figures, which listing turns into text.
 */
#include "tools/sndgen/SoundCheck.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/toolkit/Folders.h"
#include "tools/sndgen/LoopJoin.h"
#include "tools/sndgen/WaveIo.h"

namespace sndgen {

namespace {

// Full scale 1.0 gives 0 dB and 0.5 about -6.02. Digital silence has no logarithm, so it gets the
// floor of -200.
double decibels(double v) {
    return v > 0.0 ? 20.0 * std::log10(v) : -200.0;
}

std::string fixed(double v, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
}

// The channels of 16-bit frames, full scale 1.0.
std::vector<Signal> channelsOf(const WaveInfo& info) {
    // Samples are interleaved, so sample i belongs to channel i % channels. The count must not be
    // 0; checkFile has compared it with the expected 1 or 2 before it calls this. -16384 becomes
    // -0.5.
    std::vector<Signal> channels(info.channels);
    for (size_t i = 0; i < info.samples.size(); ++i) {
        channels[i % info.channels].push_back(static_cast<float>(info.samples[i] / 32768.0));
    }
    return channels;
}

// Serves for a single run, since run() moves the result out. It keeps a reference to the sources,
// which must outlive it.
class Checker {
public:
    Checker(const SoundSources& sources, std::string programFolder)
        : sources_(sources), folder_(std::move(programFolder)) {}

    CheckResult run() {
        // Broken requirements go straight into the problem list. Both maps are sorted, so problems
        // and listing rows come out in rising order of number.
        std::map<int, Requirement> need = requirements(sources_.manifest, sources_.unitSounds, result_.problems);
        std::map<int, std::string> recipes = recipeLines();
        for (const auto& [number, source] : recipes) {
            if (!need.count(number)) {
                result_.problems.push_back(source + ": sound " + std::to_string(number) +
                                           " has a recipe but no caller in the manifest");
            }
        }
        // A number without a recipe still has its file checked, so both faults show at once.
        for (const auto& [number, rule] : need) {
            if (!recipes.count(number)) {
                result_.problems.push_back(soundFileName(number) + ": sound " + std::to_string(number) + " (" +
                                           rule.part + ") has no recipe in sounds.txt or voices.txt");
            }
            checkFile(number, rule);
        }
        return std::move(result_);
    }

private:
    // Maps each number to the source line that makes it. On a clash the first line stays and the
    // later one is reported with a pointer to it; sounds.txt is entered first, so a voice that
    // repeats one of its numbers is the one named.
    std::map<int, std::string> recipeLines() {
        std::map<int, std::string> lines;
        auto add = [&](int number, std::string where) {
            auto [it, fresh] = lines.emplace(number, where);
            if (!fresh) {
                result_.problems.push_back(where + ": sound " + std::to_string(number) + " already has a recipe at " +
                                           it->second);
            }
        };
        for (const Recipe& r : sources_.recipes) {
            for (int n = r.first; n <= r.last; ++n) {
                add(n, "sounds.txt:" + std::to_string(r.line));
            }
        }
        for (const VoiceLine& v : sources_.voices) {
            add(v.number, "voices.txt:" + std::to_string(v.line));
        }
        return lines;
    }

    void problem(const std::string& name, const std::string& what) { result_.problems.push_back(name + ": " + what); }

    // Works in stages, each relying on the one before: the file can be read, its structure parses,
    // its format fits, its data size fits, and only then its content is measured. Within a stage
    // every failed rule is reported; the gates between the stages keep later sums from running on
    // a header already known to be wrong.
    void checkFile(int number, const Requirement& rule) {
        std::string name = soundFileName(number);
        std::string label = " (sound " + std::to_string(number) + ", " + kindName(rule.kind) + ", " + rule.part + ")";
        std::vector<uint8_t> bytes;
        if (!readBytes(folder_ + "/" + name, bytes)) {
            problem(name, "missing" + label);
            return;
        }
        WaveInfo info = readWaveInfo(bytes);
        if (!info.problem.empty()) {
            problem(name, info.problem + label);
            return;
        }
        bool ok = true;
        // Reports a broken rule and goes on; the caller looks at ok where it needs to stop.
        auto require = [&](bool holds, const std::string& what) {
            if (!holds) {
                problem(name, what + label);
                ok = false;
            }
        };
        require(info.formatTag == 1, "format " + std::to_string(info.formatTag) + ", not PCM");
        require(info.formatBytes == 16, "a format chunk of " + std::to_string(info.formatBytes) + " bytes, not 16");
        require(info.bits == 16, std::to_string(info.bits) + "-bit, not 16-bit");
        require(info.rate == 44100, std::to_string(info.rate) + " Hz, not 44,100 Hz");
        int channels = isStereo(rule.kind) ? 2 : 1;
        require(info.channels == channels, std::string(info.channels == 1 ? "mono" : info.channels == 2 ? "stereo" : "odd channels") +
                                               (channels == 1 ? "; the game plays it on a mono voice"
                                                              : "; a stream is played on a stereo voice"));
        if (!ok) {
            return;
        }
        // Mono needs a block of 2 bytes and 88,200 bytes a second, stereo 4 and 176,400.
        require(info.blockAlign == 2 * channels && info.byteRate == 44100u * info.blockAlign,
                "block alignment or byte rate does not match the format");
        require(info.dataBytes > 0, "the data chunk is empty");
        require(info.dataBytes % (2u * channels) == 0 && !info.oddFile, "the data is not whole frames (size " +
                                                                            std::to_string(info.dataBytes) + ")");
        // The limit is for mono kinds only: 1,048,576 bytes are 524,288 frames, about 11.9
        // seconds. Streams have no upper size here beyond their length rule.
        if (!isStereo(rule.kind)) {
            require(info.dataBytes <= kMostSampleBytes,
                    std::to_string(info.dataBytes) + " data bytes; a voice's buffer holds 1,048,576");
        }
        if (!ok) {
            return;
        }
        FileReport report;
        report.number = number;
        report.channels = channels;
        // Two bytes per sample and channel: 176,400 stereo bytes are 44,100 frames, one second.
        report.frames = static_cast<long>(info.dataBytes) / (2 * channels);
        require(rule.length.holds(report.frames), std::to_string(report.frames) + " frames (" +
                                                      fixed(report.frames / 44100.0, 3) + " s); the rule is " +
                                                      rule.length.text);
        int loudest = 0;
        double squares = 0.0;
        for (int16_t s : info.samples) {
            // Widened to int before abs, because 32768, the size of the lowest sample, does not
            // fit 16 bits. So 32767, -32767 and -32768 all count as full scale, and 32766 is the
            // loudest value allowed.
            loudest = std::max(loudest, std::abs(static_cast<int>(s)));
            squares += static_cast<double>(s) * s;
        }
        require(loudest < 32767, "a sample hits full scale");
        report.peakDb = decibels(loudest / 32768.0);
        report.rmsDb = decibels(std::sqrt(squares / static_cast<double>(info.samples.size())) / 32768.0);
        // Only looping kinds have a seam to judge. For the others the report keeps looping false,
        // and the listing shows dashes.
        if (isLooping(rule.kind)) {
            JoinMeasure join = measureJoin(channelsOf(info));
            report.looping = true;
            report.joinStep = join.joinStep;
            report.percentile99 = join.percentile99;
            report.edgeDb = join.edgeDifferenceDb;
            // These two rules together are JoinMeasure::holds() with margin 1.0, kept apart so
            // that each gets its own message.
            require(join.joinStep <= join.percentile99,
                    "a step of " + fixed(join.joinStep, 4) + " at the join, above the 99th-percentile neighbour step " +
                        fixed(join.percentile99, 4));
            require(join.edgeDifferenceDb <= kEdgeToleranceDb, "the last and first 50 ms differ by " +
                                                                   fixed(join.edgeDifferenceDb, 2) + " dB RMS");
        }
        // Reached even when the length, level or join rules failed, so the listing shows the
        // figures behind those problems.
        result_.files.push_back(report);
    }

    const SoundSources& sources_;
    std::string folder_;
    CheckResult result_;
};

}  // namespace

// Reads all four texts before it parses any, so every unreadable path is named in one go. On
// false, out may already hold the lines that did parse.
bool loadSources(const std::string& soundFolder, const std::string& unitManifest, SoundSources& out,
                 std::vector<std::string>& errors) {
    std::string manifest, sounds, voices, units;
    bool ok = true;
    auto read = [&](const std::string& path, std::string& text) {
        if (!readText(path, text)) {
            errors.push_back(path + ": cannot be read");
            ok = false;
        }
    };
    read(soundFolder + "/manifest.txt", manifest);
    read(soundFolder + "/sounds.txt", sounds);
    read(soundFolder + "/voices.txt", voices);
    read(unitManifest, units);
    if (!ok) {
        return false;
    }
    // &= does not short-circuit as && would, so all three parsers run and add their errors.
    // parseUnitSounds skips lines it does not know and has no failure to report.
    ok &= parseManifest(manifest, "manifest.txt", out.manifest, errors);
    ok &= parseRecipes(sounds, "sounds.txt", out.recipes, errors);
    ok &= parseVoices(voices, "voices.txt", out.voices, errors);
    out.unitSounds = parseUnitSounds(units);
    return ok;
}

CheckResult checkSoundSet(const SoundSources& sources, const std::string& programFolder) {
    return Checker(sources, programFolder).run();
}

std::string listing(const CheckResult& result) {
    std::string out = "# number channels frames seconds peak-dBFS rms-dBFS join-step/p99-step edge-dB\n";
    for (const FileReport& f : result.files) {
        out += std::to_string(f.number) + " " + std::to_string(f.channels) + " " + std::to_string(f.frames) + " " +
               fixed(f.frames / 44100.0, 3) + " " + fixed(f.peakDb, 1) + " " + fixed(f.rmsDb, 1) + " ";
        // A looping file shows for instance "0.0120/0.0450 0.31"; "- -" fills the same two columns
        // for the rest, so every row has eight fields.
        out += f.looping ? fixed(f.joinStep, 4) + "/" + fixed(f.percentile99, 4) + " " + fixed(f.edgeDb, 2) : "- -";
        out += "\n";
    }
    return out;
}

}  // namespace sndgen
