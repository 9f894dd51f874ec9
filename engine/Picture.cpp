/*
 * Connects a picture handle to a counted entry in the shared picture cache. Loading takes over an
 * entry the cache already holds or has it read the file, and destruction gives the share back. The
 * queries reach the pixels through entry(), so a handle without a live entry answers with null,
 * zero or -1.
 */
#include "engine/Picture.h"

#include "engine/PictureCache.h"
#include "engine/Renderer3D.h"

Picture::~Picture() {
    if (PictureCacheEntry* shared = entry()) {
        cache_->release(shared);
        if (registers_) {
            cache_->notifyRegistered(this, false);
        }
    }
}

PictureCacheEntry* Picture::entry() const {
    // Entries die with their cache; a handle that outlives it answers as not loaded.
    return entry_ != nullptr && cache_ == PictureCache::instance() ? entry_ : nullptr;
}

bool Picture::load(PictureKind kind, int32_t number, int32_t detailOption) {
    // The old share goes back before anything can fail, so a failed load leaves the handle empty.
    // Reloading a picture that has no other user destroys its entry and reads the file again.
    if (PictureCacheEntry* old = entry()) {
        cache_->release(old);
    }
    entry_ = nullptr;
    kind_ = kind;
    number_ = number;
    PictureCache* cache = PictureCache::instance();
    const Renderer3D* renderer = Renderer3D::instance();
    // After a texture shortage nothing more loads until the game has taken the flag and lowered the detail.
    if (cache == nullptr || (renderer != nullptr && renderer->isTextureShortage())) {
        return false;
    }
    // Either way the handle ends up with exactly one share: find raises the count, and a new entry
    // starts at 1.
    entry_ = cache->find(kind, number);
    if (entry_ == nullptr) {
        entry_ = cache->load(kind, number, detailOption);
    }
    if (entry_ == nullptr) {
        return false;
    }
    cache_ = cache;
    if (registers_) {
        cache_->notifyRegistered(this, true);
    }
    return true;
}

bool Picture::isLoaded() const {
    return surface() != nullptr;
}

const platform::Surface* Picture::surface() const {
    const PictureCacheEntry* shared = entry();
    return shared != nullptr ? shared->surface.get() : nullptr;
}

const platform::Surface* Picture::texture() const {
    return kind_ == kTexture ? surface() : nullptr;
}

void Picture::getRect(Rect& out) const {
    out = {0, 0, width(), height()};
}

int32_t Picture::width() const {
    const PictureCacheEntry* shared = entry();
    // The entry keeps its width while its pixels are released, so the surface is checked too.
    return shared != nullptr && shared->surface ? shared->width : 0;
}

int32_t Picture::height() const {
    const PictureCacheEntry* shared = entry();
    return shared != nullptr && shared->surface ? shared->height : 0;
}

int32_t Picture::sourceKey() const {
    const PictureCacheEntry* shared = entry();
    return shared != nullptr ? shared->sourceKey : -1;
}

// The key is set on the shared entry, so all handles of this kind and number see it.
bool KeyedPicture::load(PictureKind kind, int32_t number, int32_t detailOption) {
    PictureCacheEntry* shared = Picture::load(kind, number, detailOption) ? entry() : nullptr;
    if (shared == nullptr) {
        return false;
    }
    shared->sourceKey = 0;  // black in every 16-bit format
    return true;
}
