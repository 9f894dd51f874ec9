/*
 * Paints one checker surface per part slot, adds it to the object's own cache under a texture
 * number from 9000 up, then loads a Picture by that number. The cache has to be initialised and
 * filled before the load. Owning pointers and the raw ones given out by set() are filled side by
 * side, so the raw ones are good only while this object lives.
 */
#include "SlotTextures.h"

#include "platform/Surface.h"

namespace {

constexpr int kSide = 16;
constexpr int kCell = 4;
constexpr int kFirstNumber = 9000;

// 5-bit red, green, blue of each slot: hues far apart, slot 0 (the running gear) dark grey.
constexpr std::array<std::array<int, 3>, kPartTextureSlots> kSlotColours = {{
    {8, 8, 8},
    {31, 4, 4},
    {4, 31, 4},
    {4, 4, 31},
    {31, 31, 4},
    {31, 4, 31},
    {4, 31, 31},
    {31, 16, 4},
    {16, 31, 4},
    {4, 16, 31},
    {31, 4, 16},
    {16, 4, 31},
    {4, 31, 16},
    {24, 24, 24},
    {20, 12, 4},
    {12, 20, 28},
    {28, 20, 12},
}};

/// A 1-5-5-5 checker of the slot's colour and its half, opaque.
std::unique_ptr<platform::Surface> checker(int slot) {
    auto t = std::make_unique<platform::Surface>(kSide, kSide, platform::PixelFormat::rgb555());
    const auto& c = kSlotColours[static_cast<size_t>(slot)];
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int shift = ((x / kCell) + (y / kCell)) % 2;
            const int r = c[0] >> shift, g = c[1] >> shift, b = c[2] >> shift;
            // Slot 1, {31, 4, 4}, gives 0xFC84 in the bright cells and, halved to {15, 2, 2},
            // 0xBC42 in the dark ones.
            t->at(x, y) = static_cast<uint16_t>(0x8000 | (r << 10) | (g << 5) | b);
        }
    }
    return t;
}

}  // namespace

SlotTextures::SlotTextures() {
    cache_.init();
    for (int slot = 0; slot < kPartTextureSlots; ++slot) {
        cache_.add(PictureKind::kTexture, kFirstNumber + slot, checker(slot));
        auto picture = std::make_unique<Picture>();
        picture->keepUnregistered();
        picture->load(PictureKind::kTexture, kFirstNumber + slot, 0);
        // Read before the move below, which leaves picture empty.
        textures_[static_cast<size_t>(slot)] = picture.get();
        pictures_[static_cast<size_t>(slot)] = std::move(picture);
    }
}

SlotTextures::~SlotTextures() {
    for (auto& picture : pictures_) {
        picture.reset();
    }
}
