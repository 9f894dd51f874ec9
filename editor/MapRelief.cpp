// The relief: hills summed as bells in the level grid, then every tile's height on a whole contour level.
#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

#include "app/toolkit/Random.h"
#include "editor/MapGeneration.h"
#include "map/Battlefield.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mapgen {

namespace {

/// Hill strength by hilliness.
constexpr std::array<double, 5> kHillStrength = {0.0, 0.8, 1.6, 2.7, 4.4};
constexpr double kHillCountFactor = 0.00002;
constexpr double kHillSizeBase = 50.0;
constexpr double kHillSizeLoss = 13.0;
constexpr double kLevelOffset = 6.5;
constexpr int32_t kLowestLevel = -1;
constexpr int32_t kHighestLevel = 18;
constexpr float kHeightUnitsPerLevel = 3.0f;

// hillExp: x = k ln 2 + r with |r| <= ln 2 / 2, e^r by its Taylor series to r^13, times 2^k built in the
// exponent bits. Below -700 it answers e^-700, a term no float can feel.
constexpr double kExpFloor = -700.0;
constexpr double kLog2E = 1.4426950408889634;
constexpr double kLn2High = 0.6931471803691238;  // ln 2 in 32 bits, so that k x kLn2High is exact
constexpr double kLn2Low = 1.9082149292705877e-10;
constexpr double kRoundingShift = 6755399441055744.0;  // 1.5 x 2^52: adding it rounds to an integer
constexpr int64_t kExponentBias = 1023;
constexpr std::array<double, 14> kExpSeries = {
    1.0,
    1.0,
    1.0 / 2,
    1.0 / 6,
    1.0 / 24,
    1.0 / 120,
    1.0 / 720,
    1.0 / 5040,
    1.0 / 40320,
    1.0 / 362880,
    1.0 / 3628800,
    1.0 / 39916800,
    1.0 / 479001600,
    1.0 / 6227020800,
};

/// Terms below 2^-150 cannot change a float; a bell is skipped where amplitude x e^(-2 t^2) stays below
/// it, with a margin: t^2 > (ln |amplitude| + 150 ln 2) / 2 + 1.
constexpr double kNegligibleLog = 150.0 * 0.6931471805599453;
constexpr double kCutoffMargin = 1.0;
constexpr int32_t kRowsPerWorker = 16;

#if defined(__x86_64__)
/// hillExp on four lanes, operation for operation the same (no fused multiply-adds).
__attribute__((target("avx2"))) __m256d hillExpQuad(__m256d x) {
    x = _mm256_max_pd(x, _mm256_set1_pd(kExpFloor));
    const __m256d shifted = _mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(kLog2E)), _mm256_set1_pd(kRoundingShift));
    const __m256i bits = _mm256_castpd_si256(shifted);
    const __m256d k = _mm256_sub_pd(shifted, _mm256_set1_pd(kRoundingShift));
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(k, _mm256_set1_pd(kLn2High))),
                                    _mm256_mul_pd(k, _mm256_set1_pd(kLn2Low)));
    __m256d sum = _mm256_set1_pd(kExpSeries.back());
    for (size_t n = kExpSeries.size() - 1; n-- > 0;) {
        sum = _mm256_add_pd(_mm256_mul_pd(sum, r), _mm256_set1_pd(kExpSeries[n]));
    }
    const __m256i scale = _mm256_slli_epi64(_mm256_add_epi64(bits, _mm256_set1_epi64x(kExponentBias)), 52);
    return _mm256_mul_pd(sum, _mm256_castsi256_pd(scale));
}

/// The bell on cells y, y + 1, ... four at a time while four remain; answers the first cell left.
__attribute__((target("avx2"))) int32_t addHillFourAtATime(float* row, int32_t y, int32_t y1, double dx2,
                                                           const Hill& hill) {
    const __m256d size = _mm256_set1_pd(hill.size);
    const __m256d amplitude = _mm256_set1_pd(hill.amplitude);
    const __m256d across = _mm256_set1_pd(dx2);
    const __m256d minusTwo = _mm256_set1_pd(-2.0);
    for (; y + 3 <= y1; y += 4) {
        const double first = y - hill.y;
        const __m256d dy = _mm256_set_pd(first + 3.0, first + 2.0, first + 1.0, first);
        const __m256d t = _mm256_div_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dy, dy), across)), size);
        const __m256d term = _mm256_mul_pd(amplitude, hillExpQuad(_mm256_mul_pd(_mm256_mul_pd(minusTwo, t), t)));
        const __m256d cells = _mm256_cvtps_pd(_mm_loadu_ps(row + y));
        _mm_storeu_ps(row + y, _mm256_cvtpd_ps(_mm256_add_pd(cells, term)));
    }
    return y;
}

bool haveAvx2() {
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return have;
}

/// hillExp on two lanes, operation for operation the same.
__m128d hillExpPair(__m128d x) {
    x = _mm_max_pd(x, _mm_set1_pd(kExpFloor));
    __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(kLog2E)), _mm_set1_pd(kRoundingShift));
    const __m128i bits = _mm_castpd_si128(shifted);
    const __m128d k = _mm_sub_pd(shifted, _mm_set1_pd(kRoundingShift));
    const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(k, _mm_set1_pd(kLn2High))),
                                 _mm_mul_pd(k, _mm_set1_pd(kLn2Low)));
    __m128d sum = _mm_set1_pd(kExpSeries.back());
    for (size_t n = kExpSeries.size() - 1; n-- > 0;) {
        sum = _mm_add_pd(_mm_mul_pd(sum, r), _mm_set1_pd(kExpSeries[n]));
    }
    const __m128i scale = _mm_slli_epi64(_mm_add_epi64(bits, _mm_set1_epi64x(kExponentBias)), 52);
    return _mm_mul_pd(sum, _mm_castsi128_pd(scale));
}
#endif

double hillTerm(double distanceSquared, const Hill& hill) {
    const double t = std::sqrt(distanceSquared) / hill.size;
    return hill.amplitude * hillExp(-2.0 * t * t);
}

/// Adds the hill's bell to cells y0..y1 of one row of the level grid.
void addHillToRow(float* row, int32_t y0, int32_t y1, double dx2, const Hill& hill) {
    int32_t y = y0;
#if defined(__x86_64__)
    if (haveAvx2()) {
        y = addHillFourAtATime(row, y, y1, dx2, hill);
    }
    const __m128d size = _mm_set1_pd(hill.size);
    const __m128d amplitude = _mm_set1_pd(hill.amplitude);
    const __m128d across = _mm_set1_pd(dx2);
    const __m128d minusTwo = _mm_set1_pd(-2.0);
    for (; y + 1 <= y1; y += 2) {
        const double dyLow = y - hill.y;
        const __m128d dy = _mm_set_pd(dyLow + 1.0, dyLow);
        const __m128d t = _mm_div_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dy, dy), across)), size);
        const __m128d term = _mm_mul_pd(amplitude, hillExpPair(_mm_mul_pd(_mm_mul_pd(minusTwo, t), t)));
        const __m128d cells = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i*>(row + y))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + y), _mm_castps_si128(_mm_cvtpd_ps(_mm_add_pd(cells, term))));
    }
#endif
    for (; y <= y1; ++y) {
        const double dy = y - hill.y;
        row[y] = static_cast<float>(row[y] + hillTerm(dy * dy + dx2, hill));
    }
}

/// Adds every hill, in order, to the rows x = first, first + stride, ...
void addHillsToRows(float* levels, const std::vector<Hill>& hills, int32_t tilesX, int32_t tilesY,
                    int32_t first, int32_t stride) {
    for (const Hill& hill : hills) {
        if (hill.size == 0.0) {
            // The bell's limit as its size shrinks to 0: the hill's own tile alone.
            if (hill.x % stride == first) {
                float& cell = levels[hill.x * kLevelGridSide + hill.y];
                cell = static_cast<float>(cell + hill.amplitude);
            }
            continue;
        }
        const double reachSquared =
            ((std::log(std::fabs(hill.amplitude)) + kNegligibleLog) / 2.0 + kCutoffMargin) * hill.size * hill.size;
        if (!(reachSquared >= 0.0)) {
            continue;  // too low to change a float even on its own tile
        }
        const auto reach = static_cast<int32_t>(std::min(std::sqrt(reachSquared), 1000.0)) + 1;
        const int32_t x0 = std::max(0, hill.x - reach);
        const int32_t x1 = std::min(tilesX - 1, hill.x + reach);
        int32_t x = x0 + ((first - x0 % stride) % stride + stride) % stride;
        for (; x <= x1; x += stride) {
            const double dx = x - hill.x;
            const double left = reachSquared - dx * dx;
            if (left < 0.0) {
                continue;
            }
            const auto half = static_cast<int32_t>(std::sqrt(left)) + 1;
            const int32_t y0 = std::max(0, hill.y - half);
            const int32_t y1 = std::min(tilesY - 1, hill.y + half);
            addHillToRow(levels + x * kLevelGridSide, y0, y1, dx * dx, hill);
        }
    }
}

}  // namespace

double hillExp(double x) {
    x = std::max(x, kExpFloor);
    const double shifted = x * kLog2E + kRoundingShift;
    const auto bits = std::bit_cast<int64_t>(shifted);
    const double k = shifted - kRoundingShift;
    const double r = (x - k * kLn2High) - k * kLn2Low;
    double sum = kExpSeries.back();
    for (size_t n = kExpSeries.size() - 1; n-- > 0;) {
        sum = sum * r + kExpSeries[n];
    }
    const auto scale = static_cast<uint64_t>(bits + kExponentBias) << 52;
    return sum * std::bit_cast<double>(scale);
}

std::vector<Hill> drawHills(const MapGeneration& generation) {
    const double strength = kHillStrength[static_cast<size_t>(generation.hilliness)];
    const double side = generation.meanSide;
    const auto count = static_cast<int32_t>(std::trunc(side * std::pow(strength, 1.5) * side * kHillCountFactor));
    const auto sizeRange = static_cast<float>(kHillSizeBase - kHillSizeLoss * strength);
    std::vector<Hill> hills;
    hills.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t k = 0; k < count; ++k) {
        Hill hill{};
        const double first = randomScaled(sizeRange) + 1.0;
        const double second = randomScaled(sizeRange) + 1.0;
        hill.size = std::min(first, second);
        hill.amplitude = randomScaled(static_cast<float>(strength)) + 1.0;
        if (randomBelow(2) == 0) {
            hill.amplitude = -hill.amplitude;  // a hollow
        }
        hill.x = randomBelow(generation.tilesX);
        hill.y = randomBelow(generation.tilesY);
        hills.push_back(hill);
    }
    return hills;
}

void addHills(Grid2D& levels, const std::vector<Hill>& hills, int32_t tilesX, int32_t tilesY, int32_t workers) {
    float* cells = levels.cellsAs<float>();
    // A thread is worth starting for a share of at least kRowsPerWorker rows.
    workers = std::clamp(std::min(workers, tilesX / kRowsPerWorker), 1, tilesX);
    if (workers == 1 || hills.empty()) {
        addHillsToRows(cells, hills, tilesX, tilesY, 0, 1);
        return;
    }
    // Each thread owns every workers-th row, so each cell still takes its hills in order.
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(workers - 1));
    for (int32_t w = 1; w < workers; ++w) {
        threads.emplace_back(addHillsToRows, cells, std::cref(hills), tilesX, tilesY, w, workers);
    }
    addHillsToRows(cells, hills, tilesX, tilesY, 0, workers);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void sumHills(MapGeneration& generation) {
    const std::vector<Hill> hills = drawHills(generation);
    addHills(generation.hillHeightGrid, hills, generation.tilesX, generation.tilesY, generation.workers);
}

void setContourLevels(MapGeneration& generation) {
    Battlefield& map = generation.map;
    const float heightStep = map.heightUnit * kHeightUnitsPerLevel;
    float* heights = map.tileHeights.cellsAs<float>();
    for (int32_t x = 0; x < generation.tilesX; ++x) {
        for (int32_t y = 0; y < generation.tilesY; ++y) {
            const auto level = static_cast<int32_t>(std::trunc(generation.level(x, y) + kLevelOffset));
            heights[x * generation.tilesY + y] =
                static_cast<float>(std::clamp(level, kLowestLevel, kHighestLevel)) * heightStep;
        }
    }
}

}  // namespace mapgen
