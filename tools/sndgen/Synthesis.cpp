/*
 * Turns one recipe and a sound number into audio samples. synthesise looks the recipe's name up in
 * a table of maker functions, runs the maker on a Context, then levels the result and, for loops,
 * moves the starting point. Makers build their channels by mixing a few shared pieces: filtered
 * noise grains, damped rings, pitch sweeps and gun blasts. They draw from one noise generator
 * seeded with the sound number, so adding, removing or reordering a draw changes whatever is drawn
 * after it in that sound. One-shots end in a fade, while loops are built on a ring of frames where
 * events wrap and tones fit whole cycles.
 */
#include "tools/sndgen/Synthesis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "tools/sndgen/LoopJoin.h"

namespace sndgen {

namespace {

using Channels = std::vector<Signal>;

// Adds source into a looping target, wrapping past the end to the start.
void mixWrapped(Signal& target, const Signal& source, long at, float gain = 1.0f) {
    // The length is a divisor below, so the target must not be empty.
    const long n = static_cast<long>(target.size());
    for (size_t i = 0; i < source.size(); ++i) {
        // The second modulo brings negative positions back into range: with n = 100 and at = -3,
        // frame 0 gives -3, then 97. A source longer than the target goes round more than once and
        // piles up on itself.
        long j = ((static_cast<long>(i) + at) % n + n) % n;
        target[static_cast<size_t>(j)] += gain * source[i];
    }
}

// A frequency moved to the nearest one with a whole number of cycles (at least `least`) in n frames, so a
// tone made with it loops without a seam.
double wholeCycles(double hz, long n, long least = 1) {
    // For a loop of 10 seconds, 0.07 Hz is 0.7 cycles, which rounds to 1 and gives 0.1 Hz. Without
    // the lower limit a slow modulation in a short loop could round to 0 cycles and stop moving
    // altogether.
    long cycles = std::max(least, std::lround(hz * static_cast<double>(n) / kRate));
    return static_cast<double>(cycles) * kRate / static_cast<double>(n);
}

// A decaying noise burst through a band: the grain of cracks, ticks, debris and rain.
Signal grain(Noise& noise, double seconds, double low, double high, double decay) {
    // At least 8 frames are made, so even a tiny duration leaves something to filter and mix.
    Signal s = whiteNoise(noise, std::max(8, framesOf(seconds)));
    // A cutoff close to half the sample rate would remove next to nothing, so the filter is left
    // out there, just as the high-pass is left out for limits at or below 20 Hz.
    if (high < 0.45 * kRate) {
        Biquad::lowPass(high).apply(s);
    }
    if (low > 20.0) {
        Biquad::highPass(low).apply(s);
    }
    shape(s, 0.0005, decay);
    return s;
}

// Damped partials: metal rings, clicks and tonal cues.
Signal ring(Noise& noise, double seconds, double base, const std::vector<double>& ratios, double decay) {
    Signal s(static_cast<size_t>(std::max(8, framesOf(seconds))));
    // Higher partials start weaker and die sooner, as in struck metal. With decay 0.05 the partial
    // at k = 2 starts at a third of the first one's strength and decays in 0.05 / 1.7, about 0.029
    // s. One phase is drawn for each ratio, so a longer ratio list also shifts the draws that
    // follow.
    for (size_t k = 0; k < ratios.size(); ++k) {
        double phase = noise.unit() * 2.0 * kPi;
        double f = base * ratios[k];
        double d = decay / (1.0 + 0.35 * static_cast<double>(k));
        // The factor for one frame: multiplied in d * kRate times, it brings the amplitude down to
        // 1/e, about 37%.
        double fall = std::exp(-1.0 / (d * kRate));
        double amp = 1.0 / (1.0 + static_cast<double>(k));
        for (size_t i = 0; i < s.size(); ++i) {
            s[i] += static_cast<float>(amp * std::sin(phase));
            phase += 2.0 * kPi * f / kRate;
            amp *= fall;
        }
    }
    // The partials have already decayed through amp, so this only softens the onset; a decay of
    // 1e6 is far too long to be heard.
    shape(s, 0.0008, 1e6);
    return s;
}

// A low thump whose pitch sinks: the body of a gun's blast or a burst.
Signal thump(double seconds, double f0, double f1, double decay) {
    double phase = 0.0;
    Signal s = sweep(std::max(8, framesOf(seconds)), f0, f1, phase);
    shape(s, 0.002, decay);
    return s;
}

// A pulse train through two formant bands: the buzz of a human voice without words.
Signal voiced(Noise& noise, double seconds, double f0, double rise, double formant1, double formant2,
              double vibrato) {
    // A sawtooth, rich in harmonics, stands for the vocal cords and the two bands for the mouth.
    // The formants set the vowel colour and stay put while the pitch moves.
    int n = framesOf(seconds);
    Signal s(static_cast<size_t>(n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        // With rise 1.1 the contour runs from 1.0 at u = 0 to 1.1 at u = 0.33 and ends at 0.85, so
        // the voice finishes below the pitch it began with.
        double u = static_cast<double>(i) / n;
        // Pitch rises to `rise` times f0 a third of the way in, then falls back.
        double contour = u < 0.33 ? 1.0 + (rise - 1.0) * u / 0.33 : rise - (rise - 0.85) * (u - 0.33) / 0.67;
        double f = f0 * contour * (1.0 + vibrato * std::sin(2.0 * kPi * 5.5 * i / kRate));
        // Phase is counted in cycles here, not radians, so its fractional part is directly the
        // position within the sawtooth.
        phase += f / kRate;
        double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
        s[static_cast<size_t>(i)] = static_cast<float>(saw + 0.15 * noise.white());
    }
    // The bands work side by side on two copies. Run one after the other, each would remove most
    // of what the other lets through.
    Signal a = s, b = s;
    Biquad::bandPass(formant1, 4.0).apply(a);
    Biquad::bandPass(formant2, 5.0).apply(b);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = a[i] + 0.6f * b[i];
    }
    shape(s, 0.03, seconds * 0.5);
    // The closing fade is capped at a third of the length, so a very short voice isn't all fade.
    fadeEdges(s, 0.0, std::min(0.08, seconds / 3));
    return s;
}

// One shot of a small arm: a supersonic crack, the muzzle blast and a short thump.
Signal gunshot(Noise& noise, double body, double crack) {
    // The body frequency scales every part but the crack: 400 Hz gives a blast from 280 to 2800
    // Hz, a stronger band from 240 to 800 Hz and a thump sinking from 560 to 240 Hz.
    Signal s = grain(noise, 0.2, body * 0.7, body * 7.0, 0.022);
    Signal band = grain(noise, 0.2, body * 0.6, body * 2.0, 0.03);
    mixInto(s, band, 0, 1.5f);
    mixInto(s, thump(0.12, body * 1.4, body * 0.6, 0.02), 0, 0.7f);
    // With crack at 0 no grain is made and no noise is drawn, so turning the crack on or off also
    // alters the random choices of later shots.
    if (crack > 0.0) {
        mixInto(s, grain(noise, 0.004, 2500.0, 16000.0, 0.0008), 0, static_cast<float>(1.8 * crack));
    }
    return s;
}

// The blast of a gun by calibre and muzzle velocity.
Signal gunBlast(Noise& noise, double calibre, double velocity, double seconds) {
    // Size is 1 at calibre 75, and everything below follows it: a larger gun is darker, deeper and
    // longer. Calibre 300 gives size 4, hence a noise limit of 3500 Hz, a noise decay of 0.15 s
    // and a thump from 80 down to 40 Hz. The clamps keep extreme calibres within usable filter and
    // sweep ranges.
    double size = std::clamp(calibre / 75.0, 0.2, 5.0);
    Signal s = grain(noise, seconds, 40.0, std::clamp(7000.0 / std::sqrt(size), 600.0, 12000.0),
                     0.03 + 0.03 * size);
    double f0 = std::clamp(160.0 / std::sqrt(size), 30.0, 260.0);
    mixInto(s, thump(seconds, f0, f0 * 0.5, 0.05 + 0.05 * size), 0, 1.2f);
    Signal rumble = brownNoise(noise, framesOf(seconds));
    Biquad::lowPass(110.0 + 60.0 / size).apply(rumble);
    shape(rumble, 0.01, 0.15 + 0.12 * size);
    mixInto(s, rumble, 0, static_cast<float>(4.0 + 2.0 * size));
    // The crack grows linearly with speed: none at 650, half at 825, full from 1000 upward. A
    // caller can pass velocity 0 to leave it out, as report does for distant guns.
    if (velocity > 650.0) {
        double crack = std::clamp((velocity - 650.0) / 350.0, 0.0, 1.0);
        mixInto(s, grain(noise, 0.006, 1800.0, 15000.0, 0.0012), 0, static_cast<float>(1.6 * crack));
    }
    return s;
}

// A rocket leaving its tube: a pop and a falling whoosh.
Signal whoosh(Noise& noise, double seconds, double from, double to) {
    int n = framesOf(seconds);
    Signal s = whiteNoise(noise, n);
    Signal out(static_cast<size_t>(n));
    // The band is rebuilt every 256 frames at a new centre, so its pitch falls in small steps
    // instead of needing new coefficients for each frame.
    const int block = 256;
    for (int at = 0; at < n; at += block) {
        double u = static_cast<double>(at) / n;
        // The glide is even in pitch, not in Hz: from 2600 to 800 the halfway point is about 1442
        // Hz, not 1700. Both ends must be above zero for the ratio to make sense.
        Biquad band = Biquad::bandPass(from * std::pow(to / from, u), 1.5);
        // A new filter starts with no memory, which would click at each block's edge. It is first
        // run over the 32 frames before the block and that output is dropped. The first block has
        // nothing before it, so there the loop ends at once.
        for (int i = 0; i < 32 && at - 32 + i >= 0; ++i) {
            band.run(s[static_cast<size_t>(at - 32 + i)]);
        }
        for (int i = at; i < std::min(n, at + block); ++i) {
            out[static_cast<size_t>(i)] = band.run(s[static_cast<size_t>(i)]);
        }
    }
    shape(out, 0.04, seconds * 0.35);
    // The pop is mixed in after the shaping, so it keeps its own sharp attack instead of being
    // softened by the slow onset of the rush.
    mixInto(out, grain(noise, 0.05, 150.0, 3000.0, 0.01), 0, 2.0f);
    return out;
}

// Scattered crackles over a span: debris, flames, rubble.
void sprinkle(Signal& s, Noise& noise, int count, double from, double to, double low, double high,
              double loudness, bool fading) {
    for (int k = 0; k < count; ++k) {
        double t = noise.between(from, to);
        // With fading on, grains at the end of the span have about 5% of the strength of those at
        // its start. The lower limit on the span avoids dividing by zero when from equals to.
        double fade = fading ? std::exp(-3.0 * (t - from) / std::max(0.01, to - from)) : 1.0;
        // The product of two random numbers leans towards zero, so most grains are faint and a few
        // stand out. The 0.2 keeps the faintest from vanishing.
        double gain = loudness * fade * (0.2 + 0.8 * noise.unit() * noise.unit());
        mixInto(s, grain(noise, noise.between(0.003, 0.012), low, high, noise.between(0.001, 0.004)),
                framesOf(t), static_cast<float>(gain));
    }
}

// Reads comma-separated numbers: "2,5" gives 2 and 5. An item that isn't a number becomes 0, an
// empty text gives an empty list, and a comma at the very end adds nothing.
std::vector<double> listOf(const std::string& text) {
    std::vector<double> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        out.push_back(std::strtod(item.c_str(), nullptr));
    }
    return out;
}

// Each recipe fills the channels (sized already) for its number.
struct Context {
    // Held by reference, so the recipe must outlive the context. The noise generator below is the
    // context's own, so the draws of one sound don't disturb another.
    const Recipe& recipe;
    int number;
    Noise noise;
    long frames;
    double seconds() const { return static_cast<double>(frames) / kRate; }
    int variant() const { return number - recipe.first; }
    double p(const char* name, double fallback) const { return recipe.number(name, fallback); }
    std::string t(const char* name, const char* fallback) const { return recipe.text(name, fallback); }
};

Channels mono(Context& c) {
    return Channels(1, Signal(static_cast<size_t>(c.frames)));
}

// The common ending of a one-shot: the outdoor echo, then a fade to silence at the file's end.
Channels withRoom(Channels& out, Noise& noise, double seconds, double wet, double fade) {
    // The echo goes first because its tail may still be sounding at the end of the buffer; the
    // fade then covers both, where the reverse order would leave the tail cut off.
    addRoom(out[0], noise, seconds, wet);
    fadeEdges(out[0], 0.0, fade);
    // This moves the caller's channels away, so calling it has to be the maker's last act, as in
    // its return statements.
    return std::move(out);
}

Channels click(Context& c) {
    Channels out = mono(c);
    double f = c.p("freq", 2000.0);
    double body = c.p("body", 0.5);
    // body shares the sound out between noise and ring: 0.25 gives 75% noise and 25% ring. With
    // freq 2000 the noise lies between 1000 and 8000 Hz.
    mixInto(out[0], grain(c.noise, 0.01, f * 0.5, f * 4.0, 0.0015), 0, static_cast<float>(1.0 - body));
    // The ring's decay is a fifth of the file's length, so its lowest partial has dropped below 1%
    // by the end whatever the length.
    mixInto(out[0], ring(c.noise, c.seconds(), f, {1.0, 1.51, 2.3}, c.seconds() / 5.0), 0,
            static_cast<float>(body));
    fadeEdges(out[0], 0.0, 0.005);
    return out;
}

Channels cue(Context& c) {
    Channels out = mono(c);
    std::vector<double> notes = listOf(c.t("notes", "440"));
    double step = c.p("step", 0.15);
    double decay = c.p("decay", 0.12);
    for (size_t k = 0; k < notes.size(); ++k) {
        Signal note = ring(c.noise, c.seconds(), notes[k], {1.0, 2.0, 3.0, 4.02}, decay);
        // Notes start one step apart and ring over each other: with a step of 0.15 the third
        // begins at 0.30 s.
        mixInto(out[0], note, framesOf(step * static_cast<double>(k)));
    }
    fadeEdges(out[0], 0.0, std::min(0.05, c.seconds() / 4));
    return out;
}

Channels shots(Context& c) {
    Channels out = mono(c);
    std::vector<double> count = listOf(c.t("count", "1"));
    // count is a single number or a "least,most" pair. "3,5" gives 3 plus a draw below 3, so 3 to
    // 5 shots; a single number leaves only 0 to draw, so the count is fixed.
    int least = static_cast<int>(count[0]);
    int most = count.size() > 1 ? static_cast<int>(count[1]) : least;
    int shotsFired = least + c.noise.below(most - least + 1);
    // rate is in rounds a minute: 600 puts the shots 0.1 s apart.
    double interval = 60.0 / c.p("rate", 600.0);
    double body = c.p("body", 400.0) * c.noise.between(0.93, 1.07);
    double crack = c.p("crack", 0.5);
    double pause = c.p("pause", 0.0);
    double room = c.p("room", 0.9);
    double t = 0.01;
    // No shot starts in the last part of the file, so that its echo can be heard. A 2 s file with
    // room 0.9 takes shots up to 1.46 s, and a long or slow burst may therefore sound fewer shots
    // than were drawn.
    double lastStart = c.seconds() - std::min(0.7, room * 0.6);
    for (int k = 0; k < shotsFired && t < lastStart; ++k) {
        mixInto(out[0], gunshot(c.noise, body, crack), framesOf(t), static_cast<float>(c.noise.between(0.8, 1.0)));
        t += interval * c.noise.between(0.93, 1.07);
        // pause is the chance, after each shot, of an extra gap of 1.5 to 4 intervals, which
        // breaks steady fire into bursts.
        if (c.noise.unit() < pause) {
            t += interval * c.noise.between(1.5, 4.0);
        }
    }
    return withRoom(out, c.noise, room, 0.8, std::min(0.3, c.seconds() / 4));
}

// The type parameter picks the weapon, and each branch adds its own echo except release, which
// stays dry. The fade at the end is common to all.
Channels report(Context& c) {
    Channels out = mono(c);
    Signal& s = out[0];
    std::string type = c.t("type", "gun");
    double calibre = c.p("calibre", 75.0);
    double velocity = c.p("velocity", 600.0);
    double len = c.seconds();
    if (type == "gun") {
        mixInto(s, gunBlast(c.noise, calibre, velocity, len), 0);
        addRoom(s, c.noise, len * 0.8, 0.9);
    } else if (type == "mortar" || type == "pop") {
        // A tube's hollow note; the discharger's pop is higher and drier.
        double size = std::clamp(calibre / 81.0, 0.4, 2.0);
        // The note falls with the square root of the size: a mortar of calibre 81 sounds at 230
        // Hz, one of 120 at about 189 Hz.
        double f = (type == "pop" ? 420.0 : 230.0) / std::sqrt(size);
        mixInto(s, thump(len, f, f * 0.8, 0.03 * size), 0, 1.0f);
        mixInto(s, grain(c.noise, 0.08, 300.0, 3500.0, 0.012), 0, 0.8f);
        addRoom(s, c.noise, 0.35, 0.4);
    } else if (type == "launcher") {
        mixInto(s, whoosh(c.noise, len * 0.8, c.p("from", 2600.0), c.p("to", 800.0)), 0);
        addRoom(s, c.noise, len * 0.5, 0.5);
    } else if (type == "flame") {
        Signal gush = whiteNoise(c.noise, framesOf(len));
        Biquad::lowPass(1400.0).apply(gush);
        Biquad::highPass(120.0).apply(gush);
        for (size_t i = 0; i < gush.size(); ++i) {
            double tt = static_cast<double>(i) / kRate;
            // The gush rises in 0.08 s, holds until 65% of the length and then dies away. In a 2 s
            // file the fall starts at 1.3 s and is down to 37% at 1.42 s.
            double env = std::min(1.0, tt / 0.08) * (tt < len * 0.65 ? 1.0 : std::exp(-(tt - len * 0.65) / 0.12));
            gush[i] *= static_cast<float>(env);
        }
        mixInto(s, gush, 0, 2.0f);
        sprinkle(s, c.noise, 60, 0.02, len * 0.7, 1500.0, 9000.0, 0.5, false);
    } else if (type == "aa" || type == "battery" || type == "salvo") {
        // Several rounds: an automatic gun's burst, a battery's guns far off, a rocket battery's salvo.
        int rounds = static_cast<int>(c.p("rounds", 4));
        double interval = 60.0 / c.p("rate", 240.0);
        bool far = type != "aa";
        for (int k = 0; k < rounds; ++k) {
            // An automatic gun fires in time, 0.25 s apart at 240 rounds a minute. The guns of a
            // battery or salvo aren't in step, so each starts anywhere in the first 45% of the
            // file and rate has no effect on them.
            double at = type == "aa" ? 0.01 + k * interval * c.noise.between(0.95, 1.05)
                                     : c.noise.between(0.0, len * 0.45);
            Signal round = type == "salvo" ? whoosh(c.noise, len * 0.5, c.p("from", 900.0), c.p("to", 500.0))
                                           : gunBlast(c.noise, calibre, far ? 0.0 : velocity, len * 0.6);
            if (far) {
                // Air swallows high frequencies over distance, so far rounds are dulled here and
                // given a stronger echo below.
                Biquad::lowPass(type == "salvo" ? 1500.0 : 450.0).apply(round);
            }
            mixInto(s, round, framesOf(at), static_cast<float>(c.noise.between(0.7, 1.0)));
        }
        addRoom(s, c.noise, len * 0.7, far ? 1.4 : 0.8);
    } else if (type == "grenade") {
        mixInto(s, thump(len, 140.0, 70.0, 0.05), 0);
        mixInto(s, grain(c.noise, 0.15, 100.0, 4000.0, 0.03), 0, 1.2f);
        addRoom(s, c.noise, len * 0.6, 0.6);
    } else if (type == "release") {
        // Bombs leaving the racks: a clunk of the shackles and the rush of air.
        mixInto(s, ring(c.noise, 0.3, 320.0, {1.0, 2.4, 3.9}, 0.05), 0);
        mixInto(s, whoosh(c.noise, len * 0.9, 700.0, 300.0), framesOf(0.05), 0.6f);
    } else {
        // An empty result is the sign of failure: synthesise turns it into an error about the
        // recipe's parameters.
        return {};
    }
    fadeEdges(s, 0.0, std::min(0.2, len / 4));
    return out;
}

Channels burst(Context& c) {
    Channels out = mono(c);
    Signal& s = out[0];
    // size is the index into the five tables below, so it is clamped to 0 to 4. From one size to
    // the next the burst gets darker, deeper and longer and throws more debris.
    int size = std::clamp(static_cast<int>(c.p("size", 0)), 0, 4);
    const double cutoff[] = {3200, 2200, 1500, 1100, 800};
    const double decay[] = {0.05, 0.1, 0.16, 0.24, 0.38};
    const double thumpHz[] = {130, 95, 75, 58, 45};
    const int debris[] = {10, 25, 40, 60, 100};
    const double rumbleDecay[] = {0.15, 0.35, 0.6, 0.85, 1.5};
    double len = c.seconds();
    mixInto(s, grain(c.noise, 0.01, 1500.0, 16000.0, 0.002), 0, 1.5f);
    mixInto(s, grain(c.noise, len, 30.0, cutoff[size], decay[size]), 0, 2.5f);
    mixInto(s, thump(len, thumpHz[size], thumpHz[size] * 0.45, decay[size] * 1.5), 0, 2.0f);
    Signal rumble = brownNoise(c.noise, static_cast<int>(c.frames));
    Biquad::lowPass(160.0).apply(rumble);
    shape(rumble, 0.02, rumbleDecay[size]);
    mixInto(s, rumble, 0, 6.0f + 2.0f * static_cast<float>(size));
    sprinkle(s, c.noise, debris[size], 0.08, std::min(len * 0.7, 0.4 + 0.4 * size), 1200.0, 9000.0, 0.35, true);
    addRoom(s, c.noise, len * 0.5, 0.6);
    // Saturation depends on the incoming level, so the peak is brought to -1 dBFS first. Only then
    // does the drive, from 1.0 at size 0 to 3.4 at size 4, have the same meaning for each size.
    // The recipe's own level is applied later, in synthesise.
    normalisePeak(s, -1.0);
    saturate(s, 1.0 + 0.6 * size);
    fadeEdges(s, 0.0, std::min(0.4, len / 4));
    return out;
}

Channels incoming(Context& c) {
    Channels out = mono(c);
    Signal& s = out[0];
    double from = c.p("from", 1400.0) * c.noise.between(0.97, 1.03);
    double to = c.p("to", 500.0);
    int voices = static_cast<int>(c.p("voices", 1));
    const long n = c.frames;
    for (int v = 0; v < voices; ++v) {
        // A lone shell keeps the recipe's pitch. Several are spread by up to 15% either way so
        // that they are heard as separate whistles.
        double detune = voices > 1 ? c.noise.between(0.85, 1.15) : 1.0;
        double phase = c.noise.unit() * 2.0 * kPi;
        Signal whistle(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) {
            double u = static_cast<double>(i) / static_cast<double>(n);
            // The frequency is added up into the phase frame by frame, so the pitch can glide
            // without jumps in the wave.
            double f = from * detune * std::pow(to / from, u);
            whistle[static_cast<size_t>(i)] = static_cast<float>(std::sin(phase));
            phase += 2.0 * kPi * f / kRate;
        }
        // Dividing by the number of voices keeps the whistles together in balance with the air
        // noise, however many there are.
        mixInto(s, whistle, 0, static_cast<float>(c.p("tone", 0.7) / voices));
    }
    Signal air = whiteNoise(c.noise, static_cast<int>(n));
    Biquad::bandPass((from + to) / 2.0, 0.8).apply(air);
    mixInto(s, air, 0, static_cast<float>(c.p("air", 0.6)));
    // Nearer and louder as it falls: loudest in the last moments before the impact.
    for (long i = 0; i < n; ++i) {
        double u = static_cast<double>(i) / static_cast<double>(n);
        // The cube holds the sound back for long: about 15% halfway through, 44% at three quarters
        // and full strength at the end.
        s[static_cast<size_t>(i)] *= static_cast<float>(0.03 + 0.97 * u * u * u);
    }
    // The closing fade lasts only 3 ms, just enough to avoid a click, so the whistle breaks off at
    // its loudest.
    fadeEdges(s, 0.05, 0.003);
    return out;
}

Channels ping(Context& c) {
    Channels out = mono(c);
    int hits = static_cast<int>(c.p("hits", 3));
    for (int k = 0; k < hits; ++k) {
        // The first hit comes right at the start, so the sound answers its trigger at once; the
        // others are scattered over the first 55% of the file.
        double at = k == 0 ? 0.005 : c.noise.between(0.03, c.seconds() * 0.55);
        double f = c.noise.between(1700.0, 2700.0);
        // The ratios 1, 2.76 and 5.40 are those of a metal bar vibrating freely, which is why this
        // rings like struck steel and not like a musical note.
        mixInto(out[0], ring(c.noise, 0.3, f, {1.0, 2.76, 5.40}, 0.07), framesOf(at),
                static_cast<float>(c.noise.between(0.6, 1.0)));
        mixInto(out[0], grain(c.noise, 0.01, 2000.0, 12000.0, 0.002), framesOf(at), 0.8f);
    }
    return withRoom(out, c.noise, 0.3, 0.3, 0.05);
}

Channels whine(Context& c) {
    Channels out = mono(c);
    double len = c.seconds();
    mixInto(out[0], ring(c.noise, 0.2, c.noise.between(1800.0, 2400.0), {1.0, 2.76}, 0.04), 0);
    double phase = 0.0;
    // The falling tone stops at 85% of the length, which leaves time for the echo.
    Signal tone = sweep(framesOf(len * 0.85), c.noise.between(2800.0, 3600.0), c.noise.between(700.0, 1100.0),
                        phase);
    shape(tone, 0.05, len * 0.35);
    mixInto(out[0], tone, framesOf(0.02), 0.6f);
    return withRoom(out, c.noise, 0.5, 0.4, 0.08);
}

Channels clang(Context& c) {
    Channels out = mono(c);
    double base = c.p("base", 240.0) * c.noise.between(0.9, 1.1);
    mixInto(out[0], ring(c.noise, c.seconds(), base, {1.0, 1.58, 2.31, 3.7, 5.1}, c.p("ring", 0.35)), 0);
    mixInto(out[0], grain(c.noise, 0.3, 200.0, 6000.0, 0.05), 0, 1.5f);
    // Shards are optional small high rings in the first half second; with the default of 0 nothing
    // is drawn for them.
    int shards = static_cast<int>(c.p("shards", 0));
    for (int k = 0; k < shards; ++k) {
        mixInto(out[0], ring(c.noise, 0.2, c.noise.between(1500.0, 4000.0), {1.0, 2.7}, 0.03),
                framesOf(c.noise.between(0.02, 0.5)), static_cast<float>(c.noise.between(0.1, 0.4)));
    }
    return withRoom(out, c.noise, 0.6, 0.5, 0.1);
}

Channels crunch(Context& c) {
    Channels out = mono(c);
    double len = c.seconds();
    Signal grind = whiteNoise(c.noise, static_cast<int>(c.frames));
    Biquad::bandPass(c.p("grind", 500.0), 1.0).apply(grind);
    for (size_t i = 0; i < grind.size(); ++i) {
        double tt = static_cast<double>(i) / kRate;
        // The noise swells and vanishes nine times a second, which gives the uneven chewing of
        // metal being ground, while the whole dies away.
        double wobble = 0.5 + 0.5 * std::sin(2.0 * kPi * 9.0 * tt);
        grind[i] *= static_cast<float>(wobble * std::exp(-tt / (len * 0.4)));
    }
    mixInto(out[0], grind, 0, 1.2f);
    int clanks = static_cast<int>(c.p("clanks", 5));
    for (int k = 0; k < clanks; ++k) {
        mixInto(out[0], ring(c.noise, 0.3, c.noise.between(300.0, 900.0), {1.0, 1.7, 2.9}, 0.06),
                framesOf(c.noise.between(0.0, len * 0.6)), static_cast<float>(c.noise.between(0.4, 1.0)));
    }
    mixInto(out[0], thump(0.5, 90.0, 45.0, 0.12), framesOf(len * 0.05), 1.0f);
    return withRoom(out, c.noise, 0.6, 0.5, 0.15);
}

Channels strain(Context& c) {
    Channels out = mono(c);
    double len = c.seconds();
    double phase = 0.0;
    Signal engine = sweep(static_cast<int>(c.frames), 45.0, 80.0, phase);
    Signal buzz = engine;
    for (size_t i = 0; i < buzz.size(); ++i) {
        // tanh flattens the tops of the sweep and so adds the harmonics that make it buzz, and the
        // second factor makes it labour between 40% and full strength seven times a second. The
        // low-pass has to follow, since it tames harmonics that don't exist before this step.
        buzz[i] = static_cast<float>(std::tanh(3.0 * engine[i]) * (0.7 + 0.3 * std::sin(2.0 * kPi * 7.0 * i / kRate)));
    }
    Biquad::lowPass(900.0).apply(buzz);
    mixInto(out[0], buzz, 0);
    Signal mud = whiteNoise(c.noise, static_cast<int>(c.frames));
    Biquad::bandPass(250.0, 1.2).apply(mud);
    mixInto(out[0], mud, 0, 1.5f);
    sprinkle(out[0], c.noise, 12, 0.1, len * 0.9, 150.0, 900.0, 0.4, false);
    fadeEdges(out[0], 0.1, 0.3);
    return out;
}

Channels hatch(Context& c) {
    Channels out = mono(c);
    bool opens = c.p("open", 1) != 0;
    double at = 0.01;
    if (opens) {
        // The hinge creaks before the lid falls back on its stop.
        Signal creak = whoosh(c.noise, 0.3, 700.0, 950.0);
        mixInto(out[0], creak, 0, 0.5f);
        // The lid lands when the 0.3 s creak is over. Without the creak, the closing lid strikes
        // almost at once.
        at = 0.3;
    }
    mixInto(out[0], ring(c.noise, 0.4, c.noise.between(380.0, 520.0), {1.0, 1.63, 2.9, 4.2}, 0.09), framesOf(at));
    mixInto(out[0], grain(c.noise, 0.05, 300.0, 5000.0, 0.01), framesOf(at), 1.2f);
    if (!opens) {
        // Closing only: a small latch click 0.12 s after the lid.
        mixInto(out[0], ring(c.noise, 0.1, 1800.0, {1.0, 2.5}, 0.015), framesOf(at + 0.12), 0.5f);
    }
    return withRoom(out, c.noise, 0.3, 0.3, 0.05);
}

Channels melee(Context& c) {
    Channels out = mono(c);
    double t = 0.01;
    int events = 2 + c.noise.below(2);
    // Two or three blows, but none begins in the last 0.3 s, so each has time to sound. A file of
    // about 0.3 s or less gets none.
    for (int k = 0; k < events && t < c.seconds() - 0.3; ++k) {
        if (c.noise.unit() < 0.5) {
            mixInto(out[0], voiced(c.noise, c.noise.between(0.15, 0.25), c.noise.between(95.0, 140.0), 1.1,
                                   c.noise.between(550.0, 700.0), c.noise.between(1000.0, 1300.0), 0.0),
                    framesOf(t), 0.8f);
        }
        // The blow lands 50 ms after the grunt would begin. About half the blows have no grunt.
        mixInto(out[0], grain(c.noise, 0.12, 40.0, 600.0, 0.03), framesOf(t + 0.05), 2.0f);
        mixInto(out[0], thump(0.15, 90.0, 60.0, 0.03), framesOf(t + 0.05), 1.0f);
        t += c.noise.between(0.2, 0.35);
    }
    return withRoom(out, c.noise, 0.3, 0.3, 0.05);
}

Channels scream(Context& c) {
    Channels out = mono(c);
    // The voice fills 55 to 85% of the file, so the length varies from number to number and room
    // is left for the echo.
    double len = c.noise.between(0.55, 0.85) * c.seconds();
    mixInto(out[0],
            voiced(c.noise, len, c.noise.between(230.0, 420.0), c.noise.between(1.15, 1.5),
                   c.noise.between(700.0, 950.0), c.noise.between(1100.0, 1500.0), 0.02),
            framesOf(0.02));
    return withRoom(out, c.noise, 0.4, 0.3, 0.05);
}

Channels collapse(Context& c) {
    Channels out = mono(c);
    Signal& s = out[0];
    double len = c.seconds();
    bool tall = c.p("tall", 0) != 0;
    mixInto(s, grain(c.noise, 0.02, 1500.0, 14000.0, 0.003), 0, 1.5f);
    int crashes = tall ? 3 : 2;
    for (int k = 0; k < crashes; ++k) {
        // The second crash falls between 0.65 and 1.05 s and the third between 1.15 and 1.95 s, so
        // the random spacing can't swap them.
        double at = 0.15 + k * c.noise.between(0.5, 0.9);
        mixInto(s, grain(c.noise, 1.2, 40.0, 1800.0, 0.3), framesOf(at), 2.0f);
        mixInto(s, thump(0.8, 70.0, 35.0, 0.2), framesOf(at), 1.5f);
    }
    sprinkle(s, c.noise, tall ? 220 : 150, 0.2, len * 0.85, 500.0, 6000.0, 0.4, true);
    Signal rumble = brownNoise(c.noise, static_cast<int>(c.frames));
    Biquad::lowPass(140.0).apply(rumble);
    shape(rumble, 0.2, len * 0.35);
    mixInto(s, rumble, 0, 8.0f);
    addRoom(s, c.noise, 1.0, 0.5);
    fadeEdges(s, 0.0, 0.6);
    return out;
}

// Loops are made on a ring of frames: white noise is seamless as it is, filters run twice around, tones
// have whole cycles and events wrap past the end.
Channels engine(Context& c) {
    Channels out = mono(c);
    Signal& s = out[0];
    const long n = c.frames;
    // At least two cycles are asked for, so that half the firing rate, used for the wobble, still
    // has one whole cycle in the loop.
    double fire = wholeCycles(c.p("fire", 30.0), n, 2);
    int harmonics = static_cast<int>(c.p("harmonics", 8));
    double rough = c.p("rough", 0.3);
    // Rounded a second time because an odd number of firing cycles halves to a fraction, and that
    // would show at the seam.
    double wobble = wholeCycles(fire / 2.0, n);
    for (int k = 1; k <= harmonics; ++k) {
        double amp = std::pow(static_cast<double>(k), -0.8) * c.noise.between(0.6, 1.0);
        double phase = c.noise.unit() * 2.0 * kPi;
        for (long i = 0; i < n; ++i) {
            double tt = static_cast<double>(i) / kRate;
            double am = 1.0 + rough * std::sin(2.0 * kPi * wobble * tt);
            // Whole multiples of fire also complete whole cycles, so each harmonic meets itself at
            // the seam whatever its random phase.
            s[static_cast<size_t>(i)] += static_cast<float>(amp * am * std::sin(2.0 * kPi * fire * k * tt + phase));
        }
    }
    Biquad::lowPass(c.p("tone", 1200.0)).applyLooped(s);
    Signal exhaust = whiteNoise(c.noise, static_cast<int>(n));
    Biquad::bandPass(c.p("exhaustHz", 300.0), 0.8).applyLooped(exhaust);
    for (long i = 0; i < n; ++i) {
        double tt = static_cast<double>(i) / kRate;
        // The exhaust noise puffs once per firing. This comes after the filter, which would
        // otherwise blur the puffs.
        exhaust[static_cast<size_t>(i)] *= static_cast<float>(1.0 + 0.8 * std::sin(2.0 * kPi * fire * tt));
    }
    mixInto(s, exhaust, 0, static_cast<float>(c.p("exhaust", 0.5) * 3.0));
    double clatter = c.p("clatter", 0.0);
    if (clatter > 0.0) {
        // The links are rounded to a whole number and spread evenly, so the gap across the seam is
        // like the others: 12 a second in a 2.5 s loop makes 30 links.
        long links = std::max(1L, std::lround(clatter * static_cast<double>(n) / kRate));
        for (long k = 0; k < links; ++k) {
            // Each link may come late by up to a sixth of the spacing. The limit of 1 keeps the
            // range to draw from above zero when links are very dense.
            long at = k * n / links + c.noise.below(std::max(1, static_cast<int>(n / links / 6)));
            Signal link = ring(c.noise, 0.04, c.noise.between(1100.0, 1700.0), {1.0, 2.3}, 0.006);
            mixInto(link, grain(c.noise, 0.04, 1500.0, 6000.0, 0.003), 0, 0.8f);
            mixWrapped(s, link, at, static_cast<float>(c.p("clank", 0.6) * c.noise.between(0.5, 1.0)));
        }
    }
    if (double whineHz = c.p("whine", 0.0); whineHz > 0.0) {
        double f = wholeCycles(whineHz, n);
        for (long i = 0; i < n; ++i) {
            s[static_cast<size_t>(i)] += static_cast<float>(0.08 * std::sin(2.0 * kPi * f * i / kRate));
        }
    }
    return out;
}

Channels fire(Context& c) {
    Channels out = mono(c);
    Signal& s = out[0];
    const long n = c.frames;
    Signal roar = whiteNoise(c.noise, static_cast<int>(n));
    Biquad::lowPass(500.0).applyLooped(roar);
    // The slow sway of the flames also has to close on itself, so its rate is fitted to the loop.
    double sway = wholeCycles(0.7, n);
    for (long i = 0; i < n; ++i) {
        roar[static_cast<size_t>(i)] *= static_cast<float>(1.0 + 0.3 * std::sin(2.0 * kPi * sway * i / kRate));
    }
    mixInto(s, roar, 0, 3.0f);
    // pops is a rate per second, so a longer loop gets more crackles, not thinner ones.
    int pops = static_cast<int>(c.p("pops", 60) * c.seconds());
    for (int k = 0; k < pops; ++k) {
        Signal pop = grain(c.noise, 0.01, 1200.0, 10000.0, c.noise.between(0.0008, 0.003));
        mixWrapped(s, pop, c.noise.below(static_cast<int>(n)), static_cast<float>(0.6 * c.noise.unit() * c.noise.unit()));
    }
    return out;
}

// The ambient beds (stereo, looping): wind, rain, hush, and their creatures and far gunfire.
void windBed(Channels& out, Noise& noise, double centre, double q, double gusts, long n) {
    // Each channel gets its own noise and gust phases, which makes the wind wide instead of a
    // point in the middle.
    for (Signal& ch : out) {
        Signal w = whiteNoise(noise, static_cast<int>(n));
        Biquad::bandPass(centre, q).applyLooped(w);
        Signal low = whiteNoise(noise, static_cast<int>(n));
        Biquad::lowPass(centre * 0.3).applyLooped(low);
        // Three slow rates together hide the repetition. In a 10 s loop they become 0.1, 0.2 and
        // 0.4 Hz, each a whole number of cycles.
        double f1 = wholeCycles(0.07, n), f2 = wholeCycles(0.19, n), f3 = wholeCycles(0.41, n);
        double p1 = noise.unit() * 6.28, p2 = noise.unit() * 6.28, p3 = noise.unit() * 6.28;
        for (long i = 0; i < n; ++i) {
            double tt = static_cast<double>(i) / kRate;
            // The weights add up to 1, so the factor stays within 1 plus or minus gusts. With
            // gusts below 1 it can't turn negative.
            double gust = 1.0 + gusts * (0.5 * std::sin(2 * kPi * f1 * tt + p1) + 0.3 * std::sin(2 * kPi * f2 * tt + p2) +
                                         0.2 * std::sin(2 * kPi * f3 * tt + p3));
            // Added, not assigned, so a bed laid down earlier, such as the rain, stays underneath.
            ch[static_cast<size_t>(i)] += static_cast<float>(gust * (w[static_cast<size_t>(i)] + 0.7 * low[static_cast<size_t>(i)]));
        }
    }
}

// Places one event in both channels of a loop at a random point, panned.
void placeEvent(Channels& out, Noise& noise, const Signal& event, float gain) {
    long at = noise.below(static_cast<int>(out[0].size()));
    double pan = noise.unit();
    // Square roots keep the power the same wherever the event sits: in the middle each side gets
    // 0.71 of the gain, not half. Both channels take the same position, so the event isn't heard
    // twice.
    mixWrapped(out[0], event, at, static_cast<float>(gain * std::sqrt(1.0 - pan)));
    mixWrapped(out[1], event, at, static_cast<float>(gain * std::sqrt(pan)));
}

Signal chirp(Noise& noise) {
    Signal s;
    // Two to six notes, each followed by a short silence, joined end to end; the length isn't
    // known before the notes are drawn.
    int notes = 2 + noise.below(5);
    double base = noise.between(2500.0, 4500.0);
    for (int k = 0; k < notes; ++k) {
        double phase = 0.0;
        Signal note = sweep(framesOf(noise.between(0.04, 0.12)), base * noise.between(0.9, 1.2),
                            base * noise.between(0.7, 1.4), phase);
        shape(note, 0.01, 0.04);
        Signal gap(static_cast<size_t>(framesOf(noise.between(0.03, 0.09))));
        s.insert(s.end(), note.begin(), note.end());
        s.insert(s.end(), gap.begin(), gap.end());
    }
    return s;
}

Signal cricket(Noise& noise) {
    double f = noise.between(4200.0, 5200.0);
    int pulses = 3 + noise.below(4);
    // The buffer is sized from the pulse count: three pulses, one every 50 ms, take 0.15 s plus
    // 0.1 s to spare.
    Signal s(static_cast<size_t>(framesOf(pulses * 0.05 + 0.1)));
    double phase = 0.0;
    for (int k = 0; k < pulses; ++k) {
        Signal pulse = sweep(framesOf(0.025), f, f, phase);
        fadeEdges(pulse, 0.005, 0.01);
        mixInto(s, pulse, framesOf(k * 0.05));
    }
    return s;
}

Signal farGun(Noise& noise) {
    // The longest burst, 13 rounds at 0.09 s, is over in about 1.15 s, so most of the 3 s is left
    // for the long echo.
    Signal s(static_cast<size_t>(framesOf(3.0)));
    if (noise.unit() < 0.6) {
        Signal boom = grain(noise, 0.6, 20.0, 250.0, 0.15);
        mixInto(boom, thump(0.6, 55.0, 35.0, 0.15), 0, 1.0f);
        mixInto(s, boom, 0);
    } else {
        int rounds = 4 + noise.below(10);
        for (int k = 0; k < rounds; ++k) {
            mixInto(s, grain(noise, 0.05, 60.0, 600.0, 0.01), framesOf(k * 0.09), 0.6f);
        }
    }
    addRoom(s, noise, 1.6, 1.6);
    fadeEdges(s, 0.0, 0.3);
    return s;
}

Signal hoot(Noise& noise) {
    double phase = 0.0;
    double pitch = noise.between(360.0, 440.0);
    Signal s = sweep(framesOf(0.45), pitch, pitch * 0.9, phase);
    shape(s, 0.08, 0.15);
    fadeEdges(s, 0.0, 0.1);
    return s;
}

Channels ambience(Context& c) {
    Channels out(2, Signal(static_cast<size_t>(c.frames)));
    // Unlike report, an unknown type isn't an error here: it gets the mild wind of the last
    // branch.
    std::string type = c.t("type", "day");
    const long n = c.frames;
    double len = c.seconds();
    if (type == "snowwind") {
        windBed(out, c.noise, 900.0, 1.2, 0.8, n);
    } else if (type == "rain") {
        for (Signal& ch : out) {
            Signal hiss = whiteNoise(c.noise, static_cast<int>(n));
            Biquad::highPass(1200.0).applyLooped(hiss);
            Biquad::lowPass(7000.0).applyLooped(hiss);
            mixInto(ch, hiss, 0);
            // About 150 drops a second are placed separately in each channel, so left and right
            // never share a drop.
            for (int k = 0; k < static_cast<int>(150 * len); ++k) {
                mixWrapped(ch, grain(c.noise, 0.01, 800.0, 6000.0, 0.002), c.noise.below(static_cast<int>(n)),
                           static_cast<float>(0.5 * c.noise.unit()));
            }
        }
        windBed(out, c.noise, 400.0, 0.8, 0.3, n);
    } else if (type == "fog") {
        windBed(out, c.noise, 250.0, 0.7, 0.2, n);
    } else if (type == "autumnwind") {
        windBed(out, c.noise, 500.0, 0.8, 0.9, n);
        for (Signal& ch : out) {
            for (int k = 0; k < static_cast<int>(40 * len); ++k) {
                mixWrapped(ch, grain(c.noise, 0.05, 2500.0, 9000.0, 0.01), c.noise.below(static_cast<int>(n)),
                           static_cast<float>(0.25 * c.noise.unit()));
            }
        }
    } else {
        windBed(out, c.noise, 350.0, 0.7, 0.3, n);
    }
    // The rates are per second and the counts are cut to whole numbers: 0.05 over a 10 s loop is
    // 0.5, which gives no bird at all.
    int birds = static_cast<int>(c.p("birds", 0) * len);
    int crickets = static_cast<int>(c.p("crickets", 0) * len);
    int hoots = static_cast<int>(c.p("hoots", 0) * len);
    int guns = static_cast<int>(c.p("gunfire", 0) * len);
    for (int k = 0; k < birds; ++k) {
        placeEvent(out, c.noise, chirp(c.noise), static_cast<float>(c.noise.between(0.2, 0.6)));
    }
    for (int k = 0; k < crickets; ++k) {
        placeEvent(out, c.noise, cricket(c.noise), static_cast<float>(c.noise.between(0.05, 0.2)));
    }
    for (int k = 0; k < hoots; ++k) {
        placeEvent(out, c.noise, hoot(c.noise), static_cast<float>(c.noise.between(0.2, 0.4)));
    }
    for (int k = 0; k < guns; ++k) {
        placeEvent(out, c.noise, farGun(c.noise), static_cast<float>(c.noise.between(0.5, 1.5)));
    }
    return out;
}

Channels chord(Context& c) {
    Channels out(2, Signal(static_cast<size_t>(c.frames)));
    std::vector<double> notes = listOf(c.t("notes", "110,164.8,220,261.6,329.6"));
    double len = c.seconds();
    for (size_t ch = 0; ch < 2; ++ch) {
        for (double f : notes) {
            // The channels are tuned 0.2% down and up, so a 220 Hz note is about 219.6 Hz on the
            // left and 220.4 Hz on the right, which gives the chord its width.
            double detune = ch == 0 ? 0.998 : 1.002;
            for (int k = 1; k <= 4; ++k) {
                double phase = c.noise.unit() * 2.0 * kPi;
                double amp = 1.0 / (k * k);
                for (long i = 0; i < c.frames; ++i) {
                    out[ch][static_cast<size_t>(i)] += static_cast<float>(amp * std::sin(phase));
                    phase += 2.0 * kPi * f * detune * k / kRate;
                }
            }
        }
        for (long i = 0; i < c.frames; ++i) {
            double tt = static_cast<double>(i) / kRate;
            // The swell is squared, so it starts slowly: 25% at three tenths of the length and
            // full at six tenths. The last fifth then falls in a straight line to zero.
            double swell = std::pow(std::min(1.0, tt / (len * 0.6)), 2.0);
            double fade = tt > len * 0.8 ? (len - tt) / (len * 0.2) : 1.0;
            out[ch][static_cast<size_t>(i)] *= static_cast<float>(swell * fade);
        }
    }
    return out;
}

Channels aircraft(Context& c) {
    Channels out = mono(c);
    Signal& s = out[0];
    const double speed = 120.0, height = 150.0, sound = 343.0;
    double overhead = c.p("overhead", 6.6);
    double f0 = c.p("engine", 85.0);
    double phase = 0.0;
    Signal noiseBed = whiteNoise(c.noise, static_cast<int>(c.frames));
    Biquad::bandPass(600.0, 0.6).apply(noiseBed);
    std::vector<double> gains(6);
    for (double& g : gains) {
        g = c.noise.between(0.4, 1.0);
    }
    for (long i = 0; i < c.frames; ++i) {
        double tt = static_cast<double>(i) / kRate;
        // Distance along a straight flight path, negative until the aircraft is overhead.
        double x = speed * (tt - overhead);
        double d = std::sqrt(x * x + height * height);
        double radial = speed * x / d;
        // The Doppler effect: radial is negative while the aircraft approaches, which raises the
        // pitch. An 85 Hz engine is heard near 131 Hz from far ahead, at 85 Hz overhead and near
        // 63 Hz when far gone.
        double f = f0 * sound / (sound + radial);
        phase += 2.0 * kPi * f / kRate;
        double tone = 0.0;
        // The harmonics are multiples of one phase, so they shift together and the engine keeps
        // its timbre as the pitch drops.
        for (size_t k = 0; k < gains.size(); ++k) {
            tone += gains[k] / static_cast<double>(k + 1) * std::sin(phase * static_cast<double>(k + 1));
        }
        // Loudness falls with distance: 1 overhead, about 0.38 three seconds before or after.
        double near = height / d;
        s[static_cast<size_t>(i)] = static_cast<float>(near * (tone + 0.8 * noiseBed[static_cast<size_t>(i)]));
    }
    Biquad::lowPass(2500.0).apply(s);
    std::string attack = c.t("attack", "none");
    std::vector<double> times = listOf(c.t("at", "2.6"));
    // One attack for each time in the list, each built in its own 2 s buffer so that its echo is
    // added to the weapon and not to the engine.
    for (double at : times) {
        Signal weapon(static_cast<size_t>(framesOf(2.0)));
        if (attack == "mg" || attack == "cannon") {
            bool cannon = attack == "cannon";
            int rounds = cannon ? 8 : 25;
            for (int k = 0; k < rounds; ++k) {
                mixInto(weapon, gunshot(c.noise, cannon ? 180.0 : 420.0, 0.6), framesOf(k * (cannon ? 0.12 : 0.045)),
                        cannon ? 1.0f : 0.6f);
            }
        } else if (attack == "bombs") {
            mixInto(weapon, ring(c.noise, 0.3, 300.0, {1.0, 2.4, 3.9}, 0.05), 0, 0.6f);
            double p = 0.0;
            Signal fall = sweep(framesOf(1.8), 1200.0, 700.0, p);
            shape(fall, 0.2, 0.9);
            mixInto(weapon, fall, framesOf(0.1), 0.4f);
        } else if (attack == "rockets") {
            for (int k = 0; k < 4; ++k) {
                mixInto(weapon, whoosh(c.noise, 1.2, 2400.0, 700.0), framesOf(k * 0.15), 0.8f);
            }
        } else {
            // With no attack, or an unknown one, the aircraft simply flies past.
            continue;
        }
        addRoom(weapon, c.noise, 0.8, 0.6);
        mixInto(s, weapon, framesOf(at), 6.0f);
    }
    fadeEdges(s, 0.5, 0.8);
    return out;
}

using Maker = std::function<Channels(Context&)>;

// The table is built on the first call and then shared. A new maker needs an entry here, and one
// that makes a loop must also be named in loops.
const std::map<std::string, Maker>& makers() {
    static const std::map<std::string, Maker> table = {
        {"click", click},       {"cue", cue},         {"shots", shots},       {"report", report},
        {"burst", burst},       {"incoming", incoming}, {"ping", ping},       {"whine", whine},
        {"clang", clang},       {"crunch", crunch},   {"strain", strain},     {"hatch", hatch},
        {"melee", melee},       {"scream", scream},   {"collapse", collapse}, {"engine", engine},
        {"fire", fire},         {"ambience", ambience}, {"chord", chord},     {"aircraft", aircraft},
    };
    return table;
}

// Only makers that build on a ring belong here, because their start can be moved without harm.
// Moving the start of a one-shot would put its beginning in the middle of the file.
bool loops(const std::string& kind) {
    return kind == "engine" || kind == "fire" || kind == "ambience";
}

}  // namespace

bool knownRecipe(const std::string& kind) {
    return makers().count(kind) != 0;
}

// On failure the result is empty and error says why; on success error is left as it was.
std::vector<Signal> synthesise(const Recipe& recipe, int number, std::string& error) {
    auto it = makers().find(recipe.kind);
    if (it == makers().end()) {
        error = "unknown recipe \"" + recipe.kind + "\"";
        return {};
    }
    // The seed is the number alone, so the files of a range differ although they share one recipe.
    Context context{recipe, number, Noise(static_cast<uint64_t>(number)), recipe.frames};
    Channels out = it->second(context);
    if (out.empty()) {
        error = "recipe \"" + recipe.kind + "\" does not know its parameters";
        return {};
    }
    // The level is set last, so the gains inside a maker matter only in relation to each other.
    if (recipe.byRms) {
        normaliseRms(out, recipe.level);
    } else {
        normalisePeak(out, recipe.level);
    }
    if (loops(recipe.kind)) {
        turnToBestStart(out);
    }
    return out;
}

}  // namespace sndgen
