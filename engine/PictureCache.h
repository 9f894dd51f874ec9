#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/toolkit/Streamable.h"
#include "engine/PictureKind.h"
#include "platform/Surface.h"

class Picture;
class PointerList;

/// One loaded picture shared by every handle of its kind and number.
class PictureCacheEntry : public Streamable {
public:
    PictureCacheEntry(PictureKind kind, int32_t number, std::unique_ptr<platform::Surface> pixels);
    ~PictureCacheEntry() override;

    PictureKind kind = PictureKind::kScreen;
    /// Size of the pixels as made, after any fitting and reduction.
    int32_t width = 0;
    int32_t height = 0;
    int32_t number = 0;
    /// Null while released around a display switch.
    std::unique_ptr<platform::Surface> surface;
    int32_t referenceCount = 1;
    /// Halving steps applied at load.
    int32_t reduction = 0;
    /// The light level the texels were scaled by.
    float lightLevel[3] = {1.0f, 1.0f, 1.0f};
    bool mipmapped = false;
    /// The pixel value blits leave out, or -1.
    int32_t sourceKey = -1;

    /// Texture memory the entry holds.
    size_t textureBytes() const;
};

/// The application's cache of loaded pictures and textures: one copy per kind and number, counted by its
/// users. It knows where the picture files are, the display's pixel format and how much texture memory
/// there is; textures that would pass that raise the renderer's texture shortage.
class PictureCache : public Streamable {
public:
    /// Texture memory when nothing else is said: what the renderer reports to the game.
    static constexpr size_t kDefaultTextureBudget = 64u * 1024u * 1024u;

    PictureCache();
    /// Destroys the remaining entries.
    ~PictureCache() override;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    /// The cache pictures load through: the last one initialised that still exists.
    static PictureCache* instance();

    /// Creates the empty list and makes this the cache pictures load through.
    void init();
    /// The program folder in the game's form; pictures are read from its "BMP" folder, names found without
    /// regard to letter case.
    void setFolder(const std::string& programFolder) { folder_ = programFolder; }
    /// "BMP\<number>.bmp" under the program folder.
    std::string picturePath(int32_t number) const;
    /// The format 2-D pictures are made in; setting a new one takes effect for later loads.
    void setDisplayFormat(const platform::PixelFormat& format) { displayFormat_ = format; }
    const platform::PixelFormat& displayFormat() const { return displayFormat_; }
    void setTextureBudget(size_t bytes) { textureBudget_ = bytes; }
    size_t textureBytesInUse() const;
    /// Told of every handle that loads (true) and of every loaded handle destroyed (false), so that the
    /// application can destroy the handles left at exit.
    void setRegistrar(std::function<void(Picture*, bool)> registrar) { registrar_ = std::move(registrar); }
    void notifyRegistered(Picture* picture, bool on) const;

    /// The first entry of that kind and number, its count raised by one; null when none.
    PictureCacheEntry* find(PictureKind kind, int32_t number);
    /// Appends an entry with count 1; the cache owns it.
    PictureCacheEntry* add(PictureKind kind, int32_t number, std::unique_ptr<platform::Surface> pixels);
    /// Lowers the count; at zero the entry is removed and destroyed.
    void release(PictureCacheEntry* entry);
    /// Reads and converts the picture file for a new entry (see `Picture::load`); null on failure.
    PictureCacheEntry* load(PictureKind kind, int32_t number, int32_t detailOption);
    int32_t count() const;

    /// Drops every entry's pixels (before the display changes).
    void releaseSurfaces();
    /// Loads again every entry without pixels, 2-D pictures in the current display format, textures at the
    /// reduction and light they had.
    void recreateSurfaces();

private:
    PointerList* entries_ = nullptr;  ///< of PictureCacheEntry, owning
    std::string folder_;
    platform::PixelFormat displayFormat_ = platform::PixelFormat::rgb565();
    size_t textureBudget_ = kDefaultTextureBudget;
    std::function<void(Picture*, bool)> registrar_;
};
