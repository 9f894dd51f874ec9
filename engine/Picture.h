#pragma once
#include <cstdint>

#include "app/toolkit/Rect.h"
#include "app/toolkit/Streamable.h"
#include "engine/PictureKind.h"

namespace platform {
struct Surface;
}
class PictureCache;
class PictureCacheEntry;

/// A handle naming one numbered picture or texture; loading shares its pixels with every other handle of
/// the same kind and number through the picture cache. A handle that could not be loaded stays usable: it
/// answers that it is not loaded, has size 0 x 0 and draws nothing.
class Picture : public Streamable {
public:
    static constexpr PictureKind kScreenPicture = PictureKind::kScreen;
    static constexpr PictureKind kPanelPicture = PictureKind::kPanel;
    static constexpr PictureKind kTexture = PictureKind::kTexture;

    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    /// Gives its share of the pixels back to the cache.
    ~Picture() override;

    /// Loads the picture through the current cache. The detail option matters for textures: 0 normal,
    /// 1 one reduction step fewer, 2 three fewer. False when it could not be loaded (missing or bad file,
    /// texture shortage, no cache).
    virtual bool load(PictureKind kind, int32_t number, int32_t detailOption);

    bool isLoaded() const;
    /// The pixels, null while not loaded (or while the display is being switched).
    const platform::Surface* surface() const;
    /// The texels of a texture, null for other kinds and while not loaded.
    const platform::Surface* texture() const;
    /// (0, 0, width, height); all zero while not loaded.
    void getRect(Rect& out) const;
    int32_t width() const;
    int32_t height() const;
    PictureKind kind() const { return kind_; }
    int32_t number() const { return number_; }
    /// The pixel value that blits leave out, or -1 when every pixel is copied.
    int32_t sourceKey() const;
    /// Keeps the handle out of the application's list of handles to destroy at exit: for handles that
    /// an owner of their own destroys. Call before `load`.
    void keepUnregistered() { registers_ = false; }

protected:
    /// The shared entry while its cache lives, else null.
    PictureCacheEntry* entry() const;

private:
    PictureKind kind_ = PictureKind::kScreen;
    int32_t number_ = 0;
    PictureCacheEntry* entry_ = nullptr;  ///< shared, counted by the cache
    PictureCache* cache_ = nullptr;       ///< the cache the entry belongs to (not owned)
    bool registers_ = true;
};

/// A picture whose black pixels are transparent when blitted: the bitmap fonts of 3-D text.
class KeyedPicture : public Picture {
public:
    bool load(PictureKind kind, int32_t number, int32_t detailOption) override;
};
