/*
 * Registers itself in mapServices() for its lifetime and passes each numbered texture request to
 * whichever Application exists at the moment of the call, answering null when there is none.
 */
#include "shell/MapPictures.h"

#include "app/Application.h"
#include "engine/Picture.h"
#include "engine/Renderer3D.h"

MapPictures::MapPictures() {
    mapServices().pictures = this;
}

MapPictures::~MapPictures() {
    // Another MapPictures may have been installed since, and its registration must survive this
    // destructor.
    if (mapServices().pictures == this) {
        mapServices().pictures = nullptr;
    }
}

MapTexture* MapPictures::texture(int32_t number) {
    Application* app = Application::instance();
    return app != nullptr ? app->texture(number) : nullptr;
}

MapTexture* MapPictures::sharperTexture(int32_t number) {
    Application* app = Application::instance();
    return app != nullptr ? app->sharperTexture(number) : nullptr;
}

MapTexture* MapPictures::sharpestTexture(int32_t number) {
    Application* app = Application::instance();
    return app != nullptr ? app->sharpestTexture(number) : nullptr;
}

MapTexture* MapPictures::tryTexture(int32_t number) {
    Application* app = Application::instance();
    return app != nullptr ? app->tryNewPicture(Picture::kTexture, number) : nullptr;
}

void MapPictures::setMipmapLoading(bool on) {
    // With no renderer the setting is dropped, not kept for a later one.
    if (Renderer3D* renderer = Renderer3D::instance()) {
        renderer->setMipmapLoading(on);
    }
}
