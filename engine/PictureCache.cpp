/*
 * Holds loaded pictures as counted entries in an owning list. A lookup that hits adds a share; a
 * miss has the file read under the renderer's current settings and appended with the first share,
 * and the last release destroys the entry. Around a display switch only the pixels are dropped and
 * read again, so the entry pointers held by handles stay valid.
 */
#include "engine/PictureCache.h"

#include <algorithm>

#include "app/toolkit/PointerList.h"
#include "engine/Picture.h"
#include "engine/PictureLoader.h"
#include "engine/Renderer3D.h"

namespace {

PictureCache* currentCache = nullptr;

PictureCacheEntry* asEntry(Streamable* item) {
    return static_cast<PictureCacheEntry*>(item);
}

/// The request for a picture under the renderer's light, detail and texture size (defaults without one).
PictureRequest requestFor(PictureKind kind, int32_t detailOption) {
    PictureRequest request;
    request.kind = kind;
    request.detailOption = detailOption;
    if (const Renderer3D* renderer = Renderer3D::instance()) {
        std::copy(renderer->currentLightLevel(), renderer->currentLightLevel() + 3, request.light);
        request.detailLevel = renderer->textureReduction();
        request.maxTextureSize = renderer->maxTextureSize();
    }
    return request;
}

}  // namespace

// Members are initialised in the order the class declares them, so width and height are read
// before surface takes the pixels over.
PictureCacheEntry::PictureCacheEntry(PictureKind kind_, int32_t number_,
                                     std::unique_ptr<platform::Surface> pixels)
    : kind(kind_),
      width(pixels ? pixels->width : 0),
      height(pixels ? pixels->height : 0),
      number(number_),
      surface(std::move(pixels)) {}

PictureCacheEntry::~PictureCacheEntry() = default;

// Counts two bytes per texel, so 256 x 256 texels hold 131072 bytes. 2-D pictures and released
// textures count as 0.
size_t PictureCacheEntry::textureBytes() const {
    return kind == Picture::kTexture && surface ? surface->pixels.size() * sizeof(uint16_t) : 0;
}

PictureCache::PictureCache() = default;

PictureCache::~PictureCache() {
    disposeAndClear(entries_);
    // A cache initialised later may have taken over; destroying this one must then leave that one
    // current.
    if (currentCache == this) {
        currentCache = nullptr;
    }
}

PictureCache* PictureCache::instance() {
    return currentCache;
}

// Replaces the cache that was current before; handles loaded through that one then answer as not
// loaded.
void PictureCache::init() {
    disposeAndClear(entries_);
    entries_ = new PointerList;
    entries_->init();
    currentCache = this;
}

// A folder "C:\Game" and number 30000 give "C:\Game\BMP\30000.bmp"; an empty folder gives a
// relative path. The kind is not part of the path, so equal numbers of different kinds read the
// same file.
std::string PictureCache::picturePath(int32_t number) const {
    std::string path = folder_;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        path += '\\';
    }
    return path + "BMP\\" + std::to_string(number) + ".bmp";
}

size_t PictureCache::textureBytesInUse() const {
    size_t bytes = 0;
    if (entries_ != nullptr) {
        entries_->forEach([&bytes](Streamable* item) { bytes += asEntry(item)->textureBytes(); });
    }
    return bytes;
}

void PictureCache::notifyRegistered(Picture* picture, bool on) const {
    if (registrar_) {
        registrar_(picture, on);
    }
}

// A hit counts as a new share, so the caller owes one release for it.
PictureCacheEntry* PictureCache::find(PictureKind kind, int32_t number) {
    if (entries_ == nullptr) {
        return nullptr;
    }
    Streamable* found = entries_->findFirst([kind, number](Streamable* item) {
        const PictureCacheEntry* entry = asEntry(item);
        return entry->kind == kind && entry->number == number;
    });
    if (found == nullptr) {
        return nullptr;
    }
    ++asEntry(found)->referenceCount;
    return asEntry(found);
}

PictureCacheEntry* PictureCache::add(PictureKind kind, int32_t number,
                                     std::unique_ptr<platform::Surface> pixels) {
    // A cache used without init sets itself up here and also becomes the current one.
    if (entries_ == nullptr) {
        init();
    }
    auto* entry = new PictureCacheEntry(kind, number, std::move(pixels));
    entries_->append(entry);
    return entry;
}

// The entry may be destroyed here, so the caller must drop its pointer.
void PictureCache::release(PictureCacheEntry* entry) {
    if (entry == nullptr || entries_ == nullptr) {
        return;
    }
    if (--entry->referenceCount <= 0) {
        entries_->remove(entry, true);
    }
}

PictureCacheEntry* PictureCache::load(PictureKind kind, int32_t number, int32_t detailOption) {
    PictureRequest request = requestFor(kind, detailOption);
    request.displayFormat = displayFormat_;
    // Taking the smaller value keeps the unsigned subtraction from wrapping: with a budget of 64
    // MB, 60 in use leaves 4, and 70 in use leaves 0.
    request.textureRoom = textureBudget_ - std::min(textureBudget_, textureBytesInUse());
    LoadedPicture loaded = loadPictureFile(picturePath(number), request);
    // Once the renderer has this flag, Picture::load refuses all further loads until it is
    // cleared.
    if (loaded.shortage) {
        if (Renderer3D* renderer = Renderer3D::instance()) {
            renderer->setTextureShortage();
        }
    }
    if (!loaded.pixels) {
        return nullptr;
    }
    PictureCacheEntry* entry = add(kind, number, std::move(loaded.pixels));
    // Reduction and light are kept so that recreateSurfaces can make the same texels again,
    // whatever the renderer's settings are by then.
    entry->reduction = loaded.reduction;
    std::copy(request.light, request.light + 3, entry->lightLevel);
    return entry;
}

int32_t PictureCache::count() const {
    return entries_ != nullptr ? entries_->count() : 0;
}

// Entries and their counts stay; until the pixels are back, handles report that they are not
// loaded.
void PictureCache::releaseSurfaces() {
    if (entries_ != nullptr) {
        entries_->forEach([](Streamable* item) { asEntry(item)->surface.reset(); });
    }
}

void PictureCache::recreateSurfaces() {
    if (entries_ == nullptr) {
        return;
    }
    entries_->forEach([this](Streamable* item) {
        PictureCacheEntry* entry = asEntry(item);
        if (entry->surface) {
            return;
        }
        PictureRequest request = requestFor(entry->kind, 0);
        request.displayFormat = displayFormat_;
        // The fixed step count takes the place of the computed reduction, so the detail option of
        // 0 passed above has no effect.
        request.fixedSteps = entry->reduction;
        std::copy(entry->lightLevel, entry->lightLevel + 3, request.light);
        LoadedPicture loaded = loadPictureFile(picturePath(entry->number), request);
        // If the file can't be read, the entry stays without pixels and the next call tries it
        // again.
        if (loaded.pixels) {
            entry->width = loaded.pixels->width;
            entry->height = loaded.pixels->height;
            entry->surface = std::move(loaded.pixels);
        }
    });
}
