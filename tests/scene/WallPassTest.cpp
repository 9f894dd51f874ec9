// Walls, hedges and bocage each under their own texture: segments drawn into the picture show only the
// colour of their own kind's checker.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "SceneFixture.h"
#include "SlotTextures.h"
#include "map/LinearObstacle.h"
#include "map/TerrainKind.h"
#include "platform/PixelPacking.h"

namespace {

using scenetest::SceneFixture;

/// Of the pixels that differ from the background, those whose strongest channel is red, green and blue.
std::array<int32_t, 3> dominantChannels(const platform::Surface& s, const std::vector<uint16_t>& background) {
    // The slots stand in the order red, green, blue, which is the channel index the test pairs
    // with each kind. Pixels without a clear winner are counted nowhere, so the three counts need
    // not add up to the number of changed pixels.
    std::array<int32_t, 3> counts{};
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            // The background is read row by row, the layout pixelsOf writes, so it must come from
            // a surface of the same width and height.
            if (s.at(x, y) == background[static_cast<size_t>(y * s.width + x)]) {
                continue;
            }
            const uint32_t argb = platform::unpackPixel(s.format, s.at(x, y));
            const int32_t r = static_cast<int32_t>((argb >> 16) & 0xFF),
                          g = static_cast<int32_t>((argb >> 8) & 0xFF), b = static_cast<int32_t>(argb & 0xFF);
            // A margin of 40 over both other channels keeps greyish blends out: (200, 100, 90)
            // counts as red, while (120, 100, 90) counts as nothing because 120 is not above 140.
            if (r > g + 40 && r > b + 40) {
                ++counts[0];
            } else if (g > r + 40 && g > b + 40) {
                ++counts[1];
            } else if (b > r + 40 && b > g + 40) {
                ++counts[2];
            }
        }
    }
    return counts;
}

// Copies the picture out, since the next frame draws into the same surface and the old pixels
// would be lost for the comparison.
std::vector<uint16_t> pixelsOf(const platform::Surface& s) {
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            out.push_back(s.at(x, y));
        }
    }
    return out;
}

TEST(WallPasses, EachKindIsDrawnUnderItsOwnTextureOnly) {
    SlotTextures textures;  // slot 1 red, 2 green, 3 blue checkers
    for (const auto& [kind, channel] :
         {std::pair{terrain::kWall, 0}, std::pair{terrain::kHedge, 1}, std::pair{terrain::kBocage, 2}}) {
        // A new scene for each kind keeps the segment of the round before out of the picture.
        SceneFixture f;
        ScenePictures& pictures = f.map().scene.pictures;
        pictures.wallTexture = const_cast<Picture*>(textures.picture(1));
        pictures.hedgeTexture = const_cast<Picture*>(textures.picture(2));
        pictures.bocageTexture = const_cast<Picture*>(textures.picture(3));
        f.map().cameras[0].viewpointLevel = 1;
        f.frame();
        // Taken after the textures and camera are set but before the segment exists, so that a
        // difference in the second frame comes from the segment.
        const std::vector<uint16_t> background = pixelsOf(f.render.colour);
        auto* segment = new LinearObstacle;
        segment->init(kind, true, false, {{{9.0f, 0.0f}, {11.0f, 0.0f}, {11.0f, 20.0f}, {9.0f, 20.0f}}});
        segment->moveToTile(5, 5);
        segment->height = 4.0f;
        segment->updateHeights(f.map());
        f.map().obstacles->append(segment);
        f.frame();
        const std::array<int32_t, 3> counts = dominantChannels(f.render.colour, background);
        EXPECT_GT(counts[static_cast<size_t>(channel)], 20) << kind;
        // Channel 0 belongs to slot 1, so the message adds one to name the slot whose colour
        // leaked in.
        for (int32_t other = 0; other < 3; ++other) {
            if (other != channel) {
                EXPECT_EQ(counts[static_cast<size_t>(other)], 0) << kind << " shows texture " << other + 1;
            }
        }
        // The textures are the test's: the map does not destroy them.
        pictures.wallTexture = pictures.hedgeTexture = pictures.bocageTexture = nullptr;
    }
}

}  // namespace
