#pragma once
#include <array>
#include <memory>

#include "engine/Picture.h"
#include "engine/PictureCache.h"
#include "units/ModelDrawState.h"

/// Seventeen checker textures, one per part slot, each in a colour of its own, loaded as pictures through a
/// cache of their own: a model drawn with them shows which slot each part binds.
class SlotTextures {
public:
    SlotTextures();
    ~SlotTextures();
    SlotTextures(const SlotTextures&) = delete;
    SlotTextures& operator=(const SlotTextures&) = delete;

    /// Every slot filled.
    const PartTextureSet& set() const { return textures_; }
    /// The picture of a slot.
    const Picture* picture(int slot) const { return pictures_[static_cast<size_t>(slot)].get(); }

private:
    PictureCache cache_;
    std::array<std::unique_ptr<Picture>, kPartTextureSlots> pictures_;
    PartTextureSet textures_{};
};
