#pragma once
// Stands in for the scene's ribbons and view texts beside the test scene while installed: each draped line
// with both ends on the screen is a plain screen line between them in a colour of its line style (or its own
// colour), two pixels wide when wide, and a view text is drawn shadowed and centred into the battle view.
#include <array>
#include <cstdint>

#include "app/Application.h"
#include "app/View.h"
#include "app/toolkit/PString.h"
#include "battle/Battle.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/MapServices.h"

namespace screentest {

class PlainLineScene : public SceneDrawingHook {
public:
    PlainLineScene() { mapServices().sceneDrawing = this; }
    ~PlainLineScene() override {
        if (mapServices().sceneDrawing == this) {
            mapServices().sceneDrawing = nullptr;
        }
    }
    PlainLineScene(const PlainLineScene&) = delete;
    PlainLineScene& operator=(const PlainLineScene&) = delete;

    void drawFloatingText(const PString&, int32_t, const PString&, int32_t, float, float, float) override {}
    void setLineStyle(int32_t style) override {
        // Evenly spread hues, bright enough to tell apart on the green ground.
        const auto s = static_cast<uint32_t>(style < 0 ? 0 : style) % 29u;
        colour_ = {static_cast<uint8_t>(120 + (s * 53) % 136), static_cast<uint8_t>((s * 97) % 256),
                   static_cast<uint8_t>(255 - (s * 31) % 200)};
    }
    void setLineColour(float red, float green, float blue) override {
        colour_ = {static_cast<uint8_t>(red * 255.0f), static_cast<uint8_t>(green * 255.0f),
                   static_cast<uint8_t>(blue * 255.0f)};
    }
    void drawDrapedLine(float fromX, float fromY, float fromHeight, float toX, float toY, float toHeight,
                        bool wide) override {
        Renderer3D* r = Renderer3D::instance();
        Application* app = Application::instance();
        if (r == nullptr || app == nullptr || r->picking()) {
            return;
        }
        ++lines;
        float ax = fromX, ay = fromY, bx = toX, by = toY;
        // A line with an end off the screen is left out.
        if (r->projectToScreen(ax, ay, fromHeight + kLift, false) && r->projectToScreen(bx, by, toHeight + kLift, false)) {
            r->drawLine2D(static_cast<int32_t>(ax), static_cast<int32_t>(ay), static_cast<int32_t>(bx),
                          static_cast<int32_t>(by), app->packColour(colour_[0], colour_[1], colour_[2]),
                          static_cast<int16_t>(wide ? 2 : 1));
        }
    }
    void drawViewText(int32_t x, int32_t y, const PString& text, int32_t font, uint8_t red, uint8_t green,
                      uint8_t blue) override {
        const Battle* battle = Battle::instance();
        auto* view = battle != nullptr && battle->battlefield != nullptr
                         ? static_cast<View*>(battle->battlefield->battleScreen.battleView)
                         : nullptr;
        if (view != nullptr) {
            ++texts;
            view->drawShadowedText(text.cString(), x, y, 0, font, red, green, blue, 0, 0, 0);
        }
    }

    int64_t lines = 0;  ///< ribbons asked for outside picking
    int64_t texts = 0;

private:
    static constexpr float kLift = 0.3f;
    std::array<uint8_t, 3> colour_{255, 255, 255};
};

}  // namespace screentest
