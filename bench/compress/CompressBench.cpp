// Compresses and expands a 1 MiB file shaped like a saved game with our splay-tree coder and with zlib
// (deflate level 6, inflate) on the same bytes. Throughput is of the plain bytes; "ratio" is coded / plain.
// Every coder writes into a buffer made once before timing, so the figures are the coders' own and not
// those of growing a fresh megabyte of memory each round (its page faults cost as much as the coding here).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "app/toolkit/ByteChannel.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/SplayCompression.h"
#include "bench/common/BenchmarkRun.h"

namespace {

constexpr size_t kFileSize = 1 << 20;

void putInt32(std::vector<uint8_t>& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

void putFloat(std::vector<uint8_t>& out, float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    putInt32(out, bits);
}

void putName(std::vector<uint8_t>& out, int index) {
    static const char* const kNames[] = {"Rifle Squad", "Sherman 75mm", "Panzer IV H", "MG 42 Team",
                                         "Leader",      "Bazooka Team", "Pak 40",      "Halftrack",
                                         "Mortar 81mm", "StuG III G"};
    const char* name = kNames[index % 10];
    out.push_back(static_cast<uint8_t>(std::strlen(name)));
    out.insert(out.end(), name, name + std::strlen(name));
}

// A plain header, a map of terrain cells (kind in the top bits, slowly changing heights), then unit
// records and timed events: big-endian numbers, floats, names and many small values and zeros.
std::vector<uint8_t> savedGameBytes() {
    seedRandom(1944);
    std::vector<uint8_t> out;
    out.reserve(kFileSize);
    for (int i = 0; i < 1024; ++i) {
        out.push_back(i < 200 ? static_cast<uint8_t>(' ' + randomBelow(90)) : 0);
    }
    int kind = 0;
    int height = 120;
    for (int cell = 0; cell < 160 * 1024; ++cell) {
        if (randomBelow(24) == 0) {
            kind = randomBelow(45);
        }
        if (randomBelow(8) == 0) {
            height += randomBelow(3) - 1;
        }
        out.push_back(static_cast<uint8_t>((kind << 2) | (height >> 8 & 3)));
        out.push_back(static_cast<uint8_t>(height));
    }
    for (int unit = 0; out.size() < kFileSize; ++unit) {
        putName(out, unit);
        putInt32(out, unit);
        putInt32(out, randomBelow(19));
        putFloat(out, static_cast<float>(randomBelow(4000)) * 0.5f);
        putFloat(out, static_cast<float>(randomBelow(4000)) * 0.5f);
        putFloat(out, randomScaled(360.0f));
        for (int field = 0; field < 40; ++field) {
            out.push_back(static_cast<uint8_t>(randomBelow(3) == 0 ? randomBelow(12) : 0));
        }
        for (int event = 0; event < 8; ++event) {
            putInt32(out, randomBelow(2400));
            putInt32(out, unit + 1);
            out.push_back(static_cast<uint8_t>(randomBelow(3)));
        }
    }
    out.resize(kFileSize);
    return out;
}

/// Stores into a buffer made once, refusing to pass its end; cleared for every round.
class FixedWriter : public ByteWriter {
public:
    explicit FixedWriter(size_t capacity) : bytes_(capacity) {}
    bool write(const uint8_t* source, size_t n) override {
        if (n > bytes_.size() - used_) {
            return false;
        }
        std::memcpy(bytes_.data() + used_, source, n);
        used_ += n;
        return true;
    }
    void clear() { used_ = 0; }
    size_t size() const { return used_; }
    bool holds(const std::vector<uint8_t>& expected) const {
        return used_ == expected.size() && std::memcmp(bytes_.data(), expected.data(), used_) == 0;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

const std::vector<uint8_t>& plainFile() {
    static const std::vector<uint8_t> bytes = savedGameBytes();
    return bytes;
}

std::vector<uint8_t> splayCode(const std::vector<uint8_t>& plain) {
    MemoryReader in(plain.data(), plain.size());
    MemoryWriter out;
    splayCompress(in, out, true);
    return out.bytes();
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 6);
    out.resize(size);
    return out;
}

void report(benchmark::State& state, size_t codedSize) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
    state.counters["ratio"] = static_cast<double>(codedSize) / static_cast<double>(kFileSize);
}

void BM_SplayCompress(benchmark::State& state) {
    const std::vector<uint8_t>& plain = plainFile();
    FixedWriter out(kFileSize * 2);
    for (auto _ : state) {
        MemoryReader in(plain.data(), plain.size());
        out.clear();
        splayCompress(in, out, true);
    }
    report(state, out.size());
}

void BM_SplayExpand(benchmark::State& state) {
    const std::vector<uint8_t> code = splayCode(plainFile());
    FixedWriter out(kFileSize);
    for (auto _ : state) {
        MemoryReader in(code.data(), code.size());
        out.clear();
        splayExpand(in, out, true);
        if (!out.holds(plainFile())) {
            state.SkipWithError("expansion differs from the plain file");
        }
    }
    report(state, code.size());
}

void BM_ZlibDeflate6(benchmark::State& state) {
    size_t coded = 0;
    for (auto _ : state) {
        coded = deflated(plainFile()).size();
    }
    report(state, coded);
}

void BM_ZlibInflate(benchmark::State& state) {
    const std::vector<uint8_t> code = deflated(plainFile());
    std::vector<uint8_t> out(kFileSize);
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        uncompress(out.data(), &size, code.data(), static_cast<uLong>(code.size()));
        benchmark::DoNotOptimize(out.data());
    }
    report(state, code.size());
}

}  // namespace

BENCHMARK(BM_SplayCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplayExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

// Splay expansion against its goal, and against zlib's inflate of the same file in the same run: the
// ratio's target is the goal's 50 MiB/s over inflate's speed on the machine the goals were first measured
// on (about 220 to 230 MiB/s), so that it carries over to machines of other speeds.
int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, [](const bench::Measurements& m) {
        constexpr double kMebibyte = 1024.0 * 1024.0;
        const auto mebibytes = [&](const char* name) {
            return bench::scaled(m.counter(name, "bytes_per_second"), 1.0 / kMebibyte);
        };
        const auto expansion = mebibytes("BM_SplayExpand");
        return std::vector<bench::Goal>{
            {"goal: splay_expansion = %.3f MiB/s, target >= 50", expansion},
            {"goal: splay_expansion_to_zlib_inflate = %.3f x, target >= 0.2",
             bench::ratio(expansion, mebibytes("BM_ZlibInflate"))},
        };
    });
}
