#pragma once
// The building blocks of the sound recipes: a seeded random source, filters, envelopes and a room tail.
// Everything works on float samples at 44,100 Hz, full scale 1.0.
#include <cstdint>
#include <vector>

namespace sndgen {

inline constexpr int kRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

using Signal = std::vector<float>;

/// A small deterministic generator, seeded by the sound's number, so one recipe always gives the same file.
class Noise {
public:
    explicit Noise(uint64_t seed);
    /// Uniform in [0, 1).
    double unit();
    /// Uniform in [-1, 1).
    double white() { return 2.0 * unit() - 1.0; }
    /// Uniform in [low, high).
    double between(double low, double high) { return low + (high - low) * unit(); }
    /// An integer in [0, n).
    int below(int n);

private:
    uint64_t state_;
};

/// A second-order section (RBJ cookbook forms), run sample by sample.
class Biquad {
public:
    static Biquad lowPass(double hz, double q = 0.707);
    static Biquad highPass(double hz, double q = 0.707);
    static Biquad bandPass(double hz, double q);
    float run(float x);
    /// Filters a signal in place.
    void apply(Signal& s);
    /// Filters a looping signal so that its end joins its start: one pass to settle, one that is kept.
    void applyLooped(Signal& s);

private:
    static Biquad withPoles(double hz, double q, double b0, double b1, double b2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

/// Seconds to frames, rounded.
int framesOf(double seconds);

/// White noise of n frames.
Signal whiteNoise(Noise& noise, int n);
/// Noise whose spectrum falls 6 dB an octave (integrated white noise, kept centred).
Signal brownNoise(Noise& noise, int n);

/// Adds source x gain into target starting at frame `at` (what does not fit is dropped).
void mixInto(Signal& target, const Signal& source, int at, float gain = 1.0f);
/// Multiplies by an envelope that rises in `attack` seconds and falls exponentially with time constant `decay`.
void shape(Signal& s, double attack, double decay, int start = 0);
/// A sine sweep from f0 to f1 Hz (exponential glide) over n frames with phase carried from `phase`.
Signal sweep(int n, double f0, double f1, double& phase);
/// Fades the last `seconds` of a signal to zero, and the first `in` seconds up from zero.
void fadeEdges(Signal& s, double in, double seconds);
/// An outdoor echo tail: a few delayed, darkened copies and a diffuse decay of `seconds`.
void addRoom(Signal& s, Noise& noise, double seconds, double wet);
/// A soft clip that keeps a burst's body loud without a hard edge.
void saturate(Signal& s, double drive);

/// Largest absolute sample.
double peakOf(const Signal& s);
/// Root mean square.
double rmsOf(const Signal& s);
/// Scales so that the peak is `dbfs` (decibels below full scale).
void normalisePeak(Signal& s, double dbfs);
/// Scales several channels together so that their joint peak is `dbfs`.
void normalisePeak(std::vector<Signal>& channels, double dbfs);
/// Scales channels together so that their joint RMS is `dbfs`.
void normaliseRms(std::vector<Signal>& channels, double dbfs);

/// Makes a stationary signal of n + overlap frames loop over n frames: the overlap past n is faded into
/// the start with equal power, so the last frame leads into the first like any two neighbours.
Signal loopOf(const Signal& longer, int n);

}  // namespace sndgen
