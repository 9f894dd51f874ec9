#include "shell/MapPictures.h"

#include "app/Application.h"
#include "engine/Picture.h"

MapPictures::MapPictures() {
    mapServices().pictures = this;
}

MapPictures::~MapPictures() {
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
