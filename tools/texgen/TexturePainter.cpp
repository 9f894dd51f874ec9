/*
 * Paints building and bridge surfaces from a recipe, derives snowy versions and packs canvases as
 * 24-bit BMP data. Painting first fills every pixel with the recipe's surface pattern, then lays
 * the features over it in a fixed order, later ones covering earlier ones. Row 0 is the foot of
 * the picture throughout. Beside the colours a canvas carries ledge marks, set while features are
 * drawn and read later by snowed to decide where snow settles. Randomness comes from hashing the
 * recipe's seed with positions, so repeated runs agree.
 */
#include "tools/texgen/TexturePainter.h"

#include <algorithm>
#include <cmath>

#include "platform/BmpWriter.h"
#include "tools/texgen/PaintTools.h"

namespace texgen {

namespace {

constexpr uint32_t kMortar = 0xA8A298;
constexpr uint32_t kTrim = 0x4A3A2A;
constexpr uint32_t kWindowFrame = 0xD8D0C0;
constexpr uint32_t kGlass = 0x2A3440;
constexpr uint32_t kSill = 0xC0B8A8;
constexpr uint32_t kDoor = 0x5A3A22;
constexpr uint32_t kSnow = 0xF2F6FA;
constexpr uint32_t kColdLight = 0xE8EEF4;
// Courses, bricks, boards and tiles are measured with their joint included: a course of 4 is three
// rows of brick and one of mortar.
constexpr int kBrickCourse = 4;
constexpr int kBrickLength = 10;
constexpr int kBoardWidth = 8;
constexpr int kTileSide = 8;

// A brightness factor from 0.95 to 1.05 for a single pixel. The altered seed keeps it independent
// of the tones hashed from the plain seed.
float speckle(uint32_t seed, int x, int y) {
    return 0.95f + 0.1f * unit(hash(seed ^ 0x5EC1u, x, y));
}

// --- Surfaces -----------------------------------------------------------------------------------------

uint32_t brickAt(const Recipe& r, int x, int y) {
    const int course = y / kBrickCourse;
    // Every other course moves by half a brick, 5 pixels, so that upright joints do not line up.
    const int shifted = x + (course % 2) * (kBrickLength / 2);
    if (y % kBrickCourse == kBrickCourse - 1 || shifted % kBrickLength == kBrickLength - 1) {
        return shade(mix(kMortar, r.colour, 0.25f), speckle(r.seed, x, y));
    }
    // Hashed by course and brick number rather than by pixel, so a whole brick shares one tone.
    const float jitter = 0.82f + 0.3f * unit(hash(r.seed, course, shifted / kBrickLength));
    return shade(r.colour, jitter * speckle(r.seed, x, y));
}

uint32_t stoneAt(const Recipe& r, int x, int y) {
    // Courses of uneven height, each with blocks of uneven length.
    int course = 0, courseFoot = 0;
    // Heights come from the hash, 6 to 10 rows each, so a course can only be found by adding them
    // up from the foot. Every pixel repeats the walk and reaches the same courses without any
    // stored layout.
    for (;;) {
        const int height = 6 + static_cast<int>(hash(r.seed, course, -1) % 5);
        if (y < courseFoot + height) {
            if (y == courseFoot + height - 1) {
                return shade(r.colour, 0.6f);
            }
            break;
        }
        courseFoot += height;
        ++course;
    }
    int block = 0;
    // Starts 0 to 11 pixels left of the picture, so the first joint varies between courses. The -1
    // and -2 keep these hashes apart from the block numbers, which start at 0.
    int blockStart = -static_cast<int>(hash(r.seed, course, -2) % 12);
    for (;;) {
        const int length = 10 + static_cast<int>(hash(r.seed, course, block) % 13);
        if (x < blockStart + length) {
            if (x == blockStart + length - 1) {
                return shade(r.colour, 0.6f);
            }
            break;
        }
        blockStart += length;
        ++block;
    }
    const float jitter = 0.8f + 0.35f * unit(hash(r.seed ^ 0xB10Cu, course, block));
    return shade(r.colour, jitter * speckle(r.seed, x, y));
}

uint32_t plasterAt(const Recipe& r, int x, int y) {
    // The lowest seven hundredths, rounded down: 8 rows of a picture 128 high.
    if (y < r.height * 7 / 100) {
        return shade(r.colour, 0.72f * speckle(r.seed, x, y));  // the plinth
    }
    const float f = 0.92f + 0.12f * valueNoise(r.seed, x, y, 16, r.width, r.height);
    return shade(r.colour, f * speckle(r.seed, x, y));
}

uint32_t plankAt(const Recipe& r, int x, int y) {
    const int board = x / kBoardWidth;
    if (x % kBoardWidth == kBoardWidth - 1) {
        return shade(r.colour, 0.45f);
    }
    const float jitter = 0.85f + 0.25f * unit(hash(r.seed, board, 0));
    // Each board gets its own phase from the hash, so grain lines do not run across neighbouring
    // boards; the x term slants them within a board.
    const float grain =
        0.93f + 0.07f * std::sin(static_cast<float>(y) * 0.7f + unit(hash(r.seed, board, 1)) * 6.0f +
                                 static_cast<float>(x % kBoardWidth) * 0.9f);
    return shade(r.colour, jitter * grain * speckle(r.seed, x, y));
}

uint32_t tileAt(const Recipe& r, int x, int y) {
    const int row = y / kTileSide;
    const int shifted = x + (row % 2) * (kTileSide / 2);
    if (shifted % kTileSide == kTileSide - 1) {
        return shade(r.colour, 0.6f);
    }
    // Each tile darker toward its foot, where the tile above overlaps it.
    const float t = static_cast<float>(y % kTileSide) / static_cast<float>(kTileSide);
    const float jitter =
        0.85f + 0.25f * unit(hash(r.seed, row, (shifted / kTileSide) % (r.width / kTileSide + 1)));
    return shade(r.colour, (0.72f + 0.28f * t) * jitter * speckle(r.seed, x % r.width, y));
}

/// A timber trestle: posts and braces under a deck beam, open between them.
uint32_t trestleAt(const Recipe& r, int x, int y) {
    // No arches means a single bay, which also keeps the division below from being by zero.
    const int bays = std::max(1, r.arches);
    const float bay = static_cast<float>(r.width) / static_cast<float>(bays);
    const float beamFoot = (r.arches > 0 ? r.archTop : 0.8f) * static_cast<float>(r.height);
    const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
    const float inBay = std::fmod(fx, bay);
    // A post straddles the line between two bays, half in each. With bays of 32 pixels the share
    // gives 2.56, raised to 3, so 1.5 pixels fall on either side.
    const float post = std::max(3.0f, bay * 0.08f);
    const bool isBeam = fy >= beamFoot;
    const bool isPost = inBay < post * 0.5f || inBay > bay - post * 0.5f;
    // Two braces crossing in each bay.
    const float rise = inBay / bay * beamFoot;
    // The second brace mirrors the first within the beam's height. The distance is measured
    // straight up and down, so steep braces look thinner than flat ones.
    const bool isBrace = std::fabs(fy - rise) < 1.5f || std::fabs(fy - (beamFoot - rise)) < 1.5f;
    if (!isBeam && !isPost && !isBrace) {
        return kTransparent;
    }
    // The order settles overlaps: beam before post, post before brace.
    const float f = isBeam ? 1.0f : isPost ? 0.85f : 0.75f;
    return shade(plankAt(r, x, y), f);
}

uint32_t surfaceAt(const Recipe& r, int x, int y) {
    switch (r.pattern) {
        case Pattern::brick:
            return brickAt(r, x, y);
        case Pattern::stone:
            return stoneAt(r, x, y);
        case Pattern::plank:
            return plankAt(r, x, y);
        case Pattern::tile:
            return tileAt(r, x, y);
        case Pattern::trestle:
            return trestleAt(r, x, y);
        case Pattern::plaster:
            break;
    }
    // Plaster leaves the switch to arrive here, so it also serves any value outside the enum.
    return plasterAt(r, x, y);
}

// --- Features -------------------------------------------------------------------------------------------

float vOf(const Canvas& c, int y) {
    return (static_cast<float>(y) + 0.5f) / static_cast<float>(c.height);
}
float uOf(const Canvas& c, int x) {
    return (static_cast<float>(x) + 0.5f) / static_cast<float>(c.width);
}

/// Half the gable's width at height v, as a share of the picture's width.
float gableHalfWidth(float share, float v) {
    // Full width, 0.5, at the gable's foot and zero at v 1. A share of 1 would divide by zero, but
    // cutGable skips all rows below the share and v stays under 1.
    return 0.5f * (1.0f - (v - share) / (1.0f - share));
}

// The far bounds are exclusive and everything is clipped to the canvas, so callers may pass
// rectangles that stick out. Transparent pixels are left alone, or features would fill in what the
// gable or trestle leaves open.
void fillRect(Canvas& c, int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = std::max(0, y0); y < std::min(c.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(c.width, x1); ++x) {
            if (c.at(x, y) != kTransparent) {
                c.at(x, y) = colour;
            }
        }
    }
}

void markLedge(Canvas& c, int x0, int x1, int y) {
    if (y < 0 || y >= c.height) {
        return;
    }
    for (int x = std::max(0, x0); x < std::min(c.width, x1); ++x) {
        if (c.at(x, y) != kTransparent) {
            c.ledge[c.index(x, y)] = 1;
        }
    }
}

void drawWindow(Canvas& c, int cx, int width, int y0, int y1) {
    const int x0 = cx - width / 2, x1 = x0 + width;
    fillRect(c, x0, y0, x1, y1, kWindowFrame);
    for (int y = y0 + 1; y < y1 - 1; ++y) {
        // The glass lightens toward the top, by at most half of the paler colour.
        const float t = static_cast<float>(y - y0) / static_cast<float>(std::max(1, y1 - y0));
        fillRect(c, x0 + 1, y, x1 - 1, y + 1, mix(kGlass, 0x60708A, t * 0.5f));
    }
    fillRect(c, cx, y0 + 1, cx + 1, y1 - 1, kWindowFrame);
    // Three fifths of the way up: a window from row 20 to 40 has its crossbar at row 32.
    const int transom = y0 + (y1 - y0) * 3 / 5;
    fillRect(c, x0 + 1, transom, x1 - 1, transom + 1, kWindowFrame);
    // The sill takes the two rows below the opening and sticks out one pixel at each side. Its
    // upper row and the frame's top row are marked as ledges.
    fillRect(c, x0 - 1, y0 - 2, x1 + 1, y0, kSill);
    markLedge(c, x0 - 1, x1 + 1, y0 - 1);
    markLedge(c, x0, x1, y1 - 1);
}

void drawWindows(Canvas& c, const Recipe& r) {
    const float doorHalf = 0.06f;
    for (const WindowRow& row : r.windows) {
        // Four windows on 128 pixels give 128 / 9.6, so 13 pixels each; the clamp keeps few
        // windows from growing too wide and many from vanishing.
        const int width = std::clamp(
            static_cast<int>(static_cast<float>(c.width) / (static_cast<float>(row.count) * 2.4f)), 5, 20);
        const int y0 = static_cast<int>(row.low * static_cast<float>(c.height));
        const int y1 = std::max(y0 + 4, static_cast<int>(row.high * static_cast<float>(c.height)));
        for (int i = 0; i < row.count; ++i) {
            const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(row.count);
            // Only rows that start below the door's top can clash with it. With a door at 0.5 and
            // 13-pixel windows on 128, centres closer than about 0.11 are dropped, so windows at
            // 0.375 and 0.625 stay.
            const bool overDoor = r.doorCentre >= 0.0f && row.low < r.doorTop &&
                                  std::fabs(u - r.doorCentre) < doorHalf + 0.5f * static_cast<float>(width) /
                                                                               static_cast<float>(c.width);
            if (!overDoor) {
                drawWindow(c, static_cast<int>(u * static_cast<float>(c.width)), width, y0, y1);
            }
        }
    }
}

void drawDoor(Canvas& c, const Recipe& r) {
    // A negative centre stands for no door.
    if (r.doorCentre < 0.0f) {
        return;
    }
    const int width = std::max(6, c.width / 10);
    const int x0 = static_cast<int>(r.doorCentre * static_cast<float>(c.width)) - width / 2, x1 = x0 + width;
    const int top = static_cast<int>(r.doorTop * static_cast<float>(c.height));
    // The dark surround goes down first, one pixel larger at the sides and top; the boards then
    // cover all but that rim.
    fillRect(c, x0 - 1, 0, x1 + 1, top + 1, shade(kDoor, 0.65f));
    for (int x = x0; x < x1; ++x) {
        fillRect(c, x, 0, x + 1, top, shade(kDoor, (x - x0) % 3 == 2 ? 0.75f : 1.0f));
    }
    markLedge(c, x0 - 1, x1 + 1, top);
}

void drawArches(Canvas& c, const Recipe& r) {
    // On a trestle the arch count sets the bays instead, and trestleAt has already left them open.
    if (r.arches == 0 || r.pattern == Pattern::trestle) {
        return;
    }
    const float bay = static_cast<float>(c.width) / static_cast<float>(r.arches);
    // The opening spans 0.72 of a bay, leaving piers of 0.28 between neighbours.
    const float half = 0.36f * bay;
    const float top = r.archTop * static_cast<float>(c.height);
    const float spring = 0.55f * top;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            const float dx = std::fmod(fx, bay) - 0.5f * bay;
            // Up to the spring line the sides are straight; above it a and b describe a half
            // ellipse that closes at the arch's top.
            const float a = dx / half, b = (fy - spring) / (top - spring);
            if (std::fabs(a) <= 1.0f && (fy <= spring || a * a + b * b <= 1.0f) &&
                c.at(x, y) != kTransparent) {
                c.at(x, y) = shade(r.colour, 0.25f);
            }
        }
    }
}

void cutGable(Canvas& c, const Recipe& r) {
    if (r.gable <= 0.0f) {
        return;
    }
    // Two pixels expressed as a share of the width, to match the units of uOf.
    const float trim = 2.0f / static_cast<float>(c.width);
    for (int y = 0; y < c.height; ++y) {
        const float v = vOf(c, y);
        if (v < r.gable) {
            // The eave board along the gable's foot.
            if (v > r.gable - 1.5f / static_cast<float>(c.height)) {
                fillRect(c, 0, y, c.width, y + 1, kTrim);
                markLedge(c, 0, c.width, y);
            }
            continue;
        }
        const float half = gableHalfWidth(r.gable, v);
        for (int x = 0; x < c.width; ++x) {
            const float off = std::fabs(uOf(c, x) - 0.5f);
            if (off > half) {
                // Cutting precedes the other features, and fillRect then keeps doors and windows
                // out of the removed corners.
                c.at(x, y) = kTransparent;
            } else if (off > half - trim) {
                c.at(x, y) = kTrim;  // barge boards along the slopes
                c.ledge[c.index(x, y)] = 1;
            }
        }
    }
}

void tearTop(Canvas& c, const Recipe& r) {
    if (!r.broken) {
        return;
    }
    for (int x = 0; x < c.width; ++x) {
        // The wall is left standing to between 0.3 and 0.75 of its height.
        float h = 0.3f + 0.45f * valueNoise(r.seed ^ 0x7EA2u, x, 0, 12, c.width, 1);
        // Decided for strips 9 pixels wide, about one in five, which drop to between 0.12 and 0.3
        // of the height.
        if (hash(r.seed, x / 9, 77) % 5 == 0) {
            h *= 0.4f;  // a deep breach
        }
        const int edge = static_cast<int>(h * static_cast<float>(c.height));
        for (int y = edge; y < c.height; ++y) {
            c.at(x, y) = kTransparent;
        }
        // The two rows under the break are darkened and marked as ledges, so snowed covers the
        // broken top as well.
        for (int y = std::max(0, edge - 2); y < edge; ++y) {
            if (c.at(x, y) != kTransparent) {
                c.at(x, y) = shade(c.at(x, y), 0.7f);
                c.ledge[c.index(x, y)] = 1;
            }
        }
    }
}

}  // namespace

// The ledge marks take their size from pixels, so pixels must be declared before ledge in the
// class: members are initialised in declaration order, whatever the order written here.
Canvas::Canvas(int w, int h)
    : width(w),
      height(h),
      pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0),
      ledge(pixels.size(), 0) {}

Canvas paint(const Recipe& recipe) {
    Canvas c(recipe.width, recipe.height);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            c.at(x, y) = surfaceAt(recipe, x, y);
        }
    }
    // The order matters: the gable removes pixels before features are drawn, windows give way to
    // the door, and tearTop comes last so that the break cuts through everything.
    cutGable(c, recipe);
    drawArches(c, recipe);
    drawDoor(c, recipe);
    drawWindows(c, recipe);
    tearTop(c, recipe);
    return c;
}

// Expects the recipe the canvas was painted from, since the pattern and seed decide how snow lies.
// Transparent pixels stay transparent.
Canvas snowed(const Canvas& painted, const Recipe& recipe) {
    Canvas c = painted;
    const uint32_t seed = recipe.seed ^ 0x5A0Bu;
    const bool roof = recipe.pattern == Pattern::tile;
    for (int y = 0; y < c.height; ++y) {
        const float v = vOf(c, y);
        for (int x = 0; x < c.width; ++x) {
            uint32_t& p = c.at(x, y);
            if (p == kTransparent) {
                continue;
            }
            // A roof is covered all over, mixed 0.72 to 0.92 toward snow, and needs no ledges.
            if (roof) {
                p = mix(p, kSnow, 0.72f + 0.2f * valueNoise(seed, x, y, 8, c.width, c.height));
                continue;
            }
            // Snow on what is open above: ledges, the picture's top, edges under a transparent part.
            const int depth = 2 + static_cast<int>(hash(seed, x, 3) % 2);
            bool open = c.ledge[c.index(x, y)] != 0;
            for (int k = 1; k <= depth && !open; ++k) {
                // The height test comes first, so nothing above the canvas is read. A ledge counts
                // only from directly above, so snow hangs one row below it, while open space
                // reaches down the full depth of 2 or 3.
                open = y + k >= c.height || painted.at(x, y + k) == kTransparent ||
                       (y + k < c.height && painted.ledge[painted.index(x, y + k)] != 0 && k == 1);
            }
            // Loose flecks grow more frequent upward, from about 3 in 100 pixels at the foot to 15
            // at the top.
            const bool fleck = unit(hash(seed, x, y)) < 0.03f + 0.12f * v;
            p = open || fleck ? mix(kSnow, 0xC8D4E0, 0.25f * unit(hash(seed, y, x)))
                              : mix(p, kColdLight, 0.12f);
        }
    }
    return c;
}

std::vector<uint8_t> encodeBmp(const Canvas& canvas) {
    const uint32_t stride = platform::bmpRowBytes(canvas.width, 24);
    std::vector<uint8_t> out = platform::bmpHeaders(canvas.width, canvas.height, 24, 0);
    // Stored bottom-up: the canvas's row 0, the foot, first, so that the picture stands upright. The
    // renderer turns texture v over on its way to the device, so v 0 meets the picture's bottom row.
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const uint32_t p = canvas.at(x, y);
            // Bytes go out as blue, green, red, the order of 24-bit BMP pixels; the top byte of
            // the colour is dropped.
            out.push_back(static_cast<uint8_t>(p));
            out.push_back(static_cast<uint8_t>(p >> 8));
            out.push_back(static_cast<uint8_t>(p >> 16));
        }
        // Pads each row with zeros to the stride, as BMP rows fill a multiple of four bytes: 10
        // pixels take 30 bytes and 2 of padding.
        out.resize(out.size() + (stride - static_cast<uint32_t>(canvas.width) * 3), 0);
    }
    return out;
}

}  // namespace texgen
