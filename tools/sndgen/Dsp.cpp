/*
 * Makes and shapes sample buffers for synthesised sounds: noise and sweeps as sources, then
 * filters, envelopes, echo, clipping, levels and loops. Most steps change a Signal in place, so
 * their order matters; a level set early is lost if a later step changes the loudness. Noise,
 * Biquad and the sweep's phase carry state from call to call. Adding, dropping or reordering draws
 * from one Noise therefore changes all that is drawn from it afterwards, even with the same seed.
 */
#include "tools/sndgen/Dsp.h"

#include <algorithm>
#include <cmath>

namespace sndgen {

// The multiplier is odd, so different seeds start from different states, and the added constant
// keeps seed 0 from starting at zero. The first four draws are thrown away.
Noise::Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
    for (int i = 0; i < 4; ++i) {
        unit();
    }
}

double Noise::unit() {
    // splitmix64: fast, and every seed gives a well-mixed stream.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits times 2^-53 fit a double exactly, so the largest result stays just below 1.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

int Noise::below(int n) {
    // An n of 1 or less gives 0 without a draw, leaving the stream where it was. For n = 4 a draw
    // of 0.8 gives 3.2, cut to 3.
    return n <= 1 ? 0 : std::min(n - 1, static_cast<int>(unit() * n));
}

namespace {

double omegaOf(double hz) {
    // The upper limit is 19,845 Hz, below half the sample rate. This keeps sin w above zero, and
    // with a positive q the filter stays stable.
    return 2.0 * kPi * std::clamp(hz, 10.0, 0.45 * kRate) / kRate;
}

}  // namespace

// The cookbook's forms share their poles: a0 = 1 + alpha, a1 = -2 cos w, a2 = 1 - alpha.
Biquad Biquad::withPoles(double hz, double q, double b0, double b1, double b2) {
    // Dividing all by a0 here spares run() the division. q must not be 0.
    double w = omegaOf(hz);
    double alpha = std::sin(w) / (2.0 * q);
    double a0 = 1.0 + alpha;
    Biquad f;
    f.b0_ = b0 / a0;
    f.b1_ = b1 / a0;
    f.b2_ = b2 / a0;
    f.a1_ = -2.0 * std::cos(w) / a0;
    f.a2_ = (1.0 - alpha) / a0;
    return f;
}

Biquad Biquad::lowPass(double hz, double q) {
    double c = std::cos(omegaOf(hz));
    // The three weights sum to 2(1 - c), as do the pole terms, so the lowest frequencies pass at
    // gain 1.
    return withPoles(hz, q, (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0);
}

Biquad Biquad::highPass(double hz, double q) {
    double c = std::cos(omegaOf(hz));
    // The weights sum to zero, which removes any constant offset.
    return withPoles(hz, q, (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0);
}

Biquad Biquad::bandPass(double hz, double q) {
    double alpha = std::sin(omegaOf(hz)) / (2.0 * q);
    // With alpha as the weight the gain at the centre is 1 whatever the q; a higher q only narrows
    // the band.
    return withPoles(hz, q, alpha, 0.0, -alpha);
}

float Biquad::run(float x) {
    // The history is kept in double and only the returned sample is rounded. It carries over
    // between calls, so an unrelated signal needs its own filter.
    double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return static_cast<float>(y);
}

void Biquad::apply(Signal& s) {
    for (float& x : s) {
        x = run(x);
    }
}

void Biquad::applyLooped(Signal& s) {
    // The output is dropped and s stays as it was; the pass leaves the filter's history as it
    // stands at the loop's end, from which the second pass starts.
    for (float x : s) {
        run(x);
    }
    apply(s);
}

int framesOf(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

Signal whiteNoise(Noise& noise, int n) {
    Signal s(static_cast<size_t>(std::max(n, 0)));
    for (float& x : s) {
        x = static_cast<float>(noise.white());
    }
    return s;
}

Signal brownNoise(Noise& noise, int n) {
    Signal s(static_cast<size_t>(std::max(n, 0)));
    // The walk starts at zero and takes some hundreds of frames (1 / 0.003 is about 333) to reach
    // its usual loudness. Samples can pass 1.0.
    double y = 0.0;
    for (float& x : s) {
        // A leaky integrator keeps the walk from drifting away.
        y = 0.997 * y + 0.06 * noise.white();
        x = static_cast<float>(y);
    }
    return s;
}

void mixInto(Signal& target, const Signal& source, int at, float gain) {
    for (size_t i = 0; i < source.size(); ++i) {
        // Signed, so that a negative `at` drops the source's front: with -3, source[3] lands on
        // target[0].
        long j = static_cast<long>(i) + at;
        if (j >= 0 && j < static_cast<long>(target.size())) {
            target[static_cast<size_t>(j)] += gain * source[i];
        }
    }
}

void shape(Signal& s, double attack, double decay, int start) {
    // At least one frame, so the first frame is silent even with no attack. A rise of 4 frames
    // gives 0, 0.25, 0.5, 0.75, then 1 and the decay.
    double rise = std::max(1.0, attack * kRate);
    double fall = std::exp(-1.0 / std::max(1.0, decay * kRate));
    double level = 1.0;
    for (size_t i = 0; i < s.size(); ++i) {
        long t = static_cast<long>(i) - start;
        if (t < 0) {
            // Frames before the start are silenced, not left as they were.
            s[i] = 0.0f;
            continue;
        }
        double gain = t < rise ? t / rise : level;
        if (t >= rise) {
            level *= fall;
        }
        s[i] = static_cast<float>(s[i] * gain);
    }
}

Signal sweep(int n, double f0, double f1, double& phase) {
    Signal s(static_cast<size_t>(std::max(n, 0)));
    // Divided by n - 1 so that the last frame reaches f1: 400 to 100 Hz over three frames gives
    // 400, 200, 100. Both frequencies have to be above zero.
    double ratio = n > 1 ? std::log(f1 / f0) / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        double f = f0 * std::exp(ratio * i);
        s[static_cast<size_t>(i)] = static_cast<float>(std::sin(phase));
        phase += 2.0 * kPi * f / kRate;
    }
    // The phase is already that of the next frame, so a sweep that follows with it joins without a
    // click.
    phase = std::fmod(phase, 2.0 * kPi);
    return s;
}

void fadeEdges(Signal& s, double in, double seconds) {
    size_t n = s.size();
    size_t up = std::min(n, static_cast<size_t>(std::max(0, framesOf(in))));
    for (size_t i = 0; i < up; ++i) {
        s[i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(up));
    }
    // At least one frame, so the last sample always becomes zero, while an `in` of 0 leaves the
    // start alone.
    size_t down = std::min(n, static_cast<size_t>(std::max(1, framesOf(seconds))));
    for (size_t i = 0; i < down; ++i) {
        s[n - 1 - i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(down));
    }
}

namespace {

// A feedback comb with a damping low-pass in its loop (one line of the room's diffuse tail).
class Comb {
public:
    Comb(int delay, double feedback, double damping)
        : line_(static_cast<size_t>(delay)), feedback_(feedback), damping_(damping) {}
    float run(float x) {
        // Read before it is overwritten, the slot holds what went in `delay` calls ago; the delay
        // has to be at least 1.
        float out = line_[at_];
        low_ = out * (1.0 - damping_) + low_ * damping_;
        line_[at_] = static_cast<float>(x + low_ * feedback_);
        at_ = (at_ + 1) % line_.size();
        return out;
    }

private:
    std::vector<float> line_;
    double feedback_, damping_, low_ = 0.0;
    size_t at_ = 0;
};

// Smears the sound in time while passing all frequencies equally loud. The line stores a value
// made from y, so y has to come first.
class AllPass {
public:
    AllPass(int delay, double gain) : line_(static_cast<size_t>(delay)), gain_(gain) {}
    float run(float x) {
        float delayed = line_[at_];
        float y = static_cast<float>(-gain_ * x + delayed);
        line_[at_] = static_cast<float>(x + gain_ * y);
        at_ = (at_ + 1) % line_.size();
        return y;
    }

private:
    std::vector<float> line_;
    double gain_;
    size_t at_ = 0;
};

}  // namespace

void addRoom(Signal& s, Noise& noise, double seconds, double wet) {
    // Schroeder's four combs and two all-passes; the comb lengths drift a little with the seed so that
    // neighbouring numbers do not ring alike.
    const double lengths[4] = {0.0297, 0.0371, 0.0411, 0.0437};
    std::vector<Comb> combs;
    for (double l : lengths) {
        int delay = framesOf(l * noise.between(0.93, 1.07));
        // The loop falls by 60 dB in `seconds`, which has to be above zero. For 1 second and a
        // delay of 1,764 frames it is 10^-0.12, about 0.76 a trip, and 25 trips make 0.001.
        double feedback = std::pow(10.0, -3.0 * delay / (seconds * kRate));
        combs.emplace_back(delay, feedback, 0.35);
    }
    AllPass a1(framesOf(0.005), 0.7), a2(framesOf(0.0017), 0.7);
    for (float& x : s) {
        float sum = 0.0f;
        for (Comb& c : combs) {
            sum += c.run(x);
        }
        // The tail is added within the signal's own length, so the caller has to leave room for it
        // at the end.
        x += static_cast<float>(wet * 0.25) * a2.run(a1.run(sum));
    }
}

void saturate(Signal& s, double drive) {
    // Dividing by this keeps an input of 1.0 at 1.0, while quiet samples grow, about 2.07 times at
    // a drive of 2. A drive of 0 would divide zero by zero.
    double norm = std::tanh(drive);
    for (float& x : s) {
        x = static_cast<float>(std::tanh(drive * x) / norm);
    }
}

double peakOf(const Signal& s) {
    double p = 0.0;
    for (float x : s) {
        p = std::max(p, static_cast<double>(std::fabs(x)));
    }
    return p;
}

double rmsOf(const Signal& s) {
    double sum = 0.0;
    for (float x : s) {
        sum += static_cast<double>(x) * x;
    }
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

void normalisePeak(Signal& s, double dbfs) {
    double p = peakOf(s);
    // Silence has no peak to scale by and is left as it is.
    if (p <= 0.0) {
        return;
    }
    float gain = static_cast<float>(std::pow(10.0, dbfs / 20.0) / p);
    for (float& x : s) {
        x *= gain;
    }
}

void normalisePeak(std::vector<Signal>& channels, double dbfs) {
    // One gain for all channels keeps the balance between them.
    double p = 0.0;
    for (const Signal& c : channels) {
        p = std::max(p, peakOf(c));
    }
    if (p <= 0.0) {
        return;
    }
    float gain = static_cast<float>(std::pow(10.0, dbfs / 20.0) / p);
    for (Signal& c : channels) {
        for (float& x : c) {
            x *= gain;
        }
    }
}

void normaliseRms(std::vector<Signal>& channels, double dbfs) {
    double sum = 0.0;
    size_t count = 0;
    for (const Signal& c : channels) {
        for (float x : c) {
            sum += static_cast<double>(x) * x;
        }
        count += c.size();
    }
    // Also covers having no samples at all, so count is above zero in the division below. Peaks
    // may pass full scale after this gain.
    if (sum <= 0.0) {
        return;
    }
    float gain = static_cast<float>(std::pow(10.0, dbfs / 20.0) / std::sqrt(sum / static_cast<double>(count)));
    for (Signal& c : channels) {
        for (float& x : c) {
            x *= gain;
        }
    }
}

Signal loopOf(const Signal& longer, int n) {
    // `longer` needs at least n frames, as the copy below takes that many.
    size_t frames = static_cast<size_t>(n);
    size_t overlap = longer.size() > frames ? longer.size() - frames : 0;
    Signal out(longer.begin(), longer.begin() + static_cast<long>(frames));
    for (size_t i = 0; i < overlap && i < frames; ++i) {
        // The squares of sine and cosine sum to 1, which holds the loudness of noise steady. With
        // an overlap of 100, t starts near 0.008, so out[0] is almost wholly longer[n], the
        // natural successor of the last frame.
        double t = (static_cast<double>(i) + 0.5) / static_cast<double>(overlap) * kPi / 2.0;
        out[i] = static_cast<float>(longer[i] * std::sin(t) + longer[frames + i] * std::cos(t));
    }
    return out;
}

}  // namespace sndgen
