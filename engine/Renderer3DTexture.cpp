// Binding pictures as textures.
#include "engine/Picture.h"
#include "engine/Renderer3D.h"
#include "platform/Surface.h"

namespace {

/// What a picture that is not loaded draws with: one texel with the alpha bit clear, which the alpha test
/// drops, so that its polygons draw nothing.
const platform::Surface& transparentTexel() {
    static const platform::Surface texel(1, 1, platform::PixelFormat::rgb555());
    return texel;
}

}  // namespace

void Renderer3D::setTexture(const Picture* picture) {
    if (picture == nullptr) {
        return;
    }
    const platform::Surface* texels = picture->texture();
    bindTexture(picture, texels != nullptr ? texels : &transparentTexel());
}

void Renderer3D::setTextureHandle(const Streamable* texture) {
    setTexture(dynamic_cast<const Picture*>(texture));
}
