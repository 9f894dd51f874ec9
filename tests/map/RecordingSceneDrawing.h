/*
 * Puts itself in as the map's scene drawing hook on construction and sets the hook to null on
 * destruction, so a test keeps one alive while it draws and then reads the lists. Style and colour
 * calls only change the current line state; each draped line takes a copy of that state when it is
 * drawn. Every kind of drawing has its own list, so order is kept within a kind but not between
 * kinds.
 */
#pragma once
// Stands in for the scene while installed: records what the map is asked to draw, in order.
#include <array>
#include <string>
#include <vector>

#include "app/toolkit/PString.h"
#include "map/MapServices.h"

namespace maptest {

class RecordingSceneDrawing : public SceneDrawingHook {
public:
    struct FloatingText {
        std::string first;
        int32_t firstColour;
        std::string second;
        int32_t secondColour;
        float x, y, height;
    };
    struct DrapedLine {
        int32_t style;  ///< the line style set last before the line; kPlainLine for a plain colour
        float fromX, fromY, fromHeight, toX, toY, toHeight;
        bool wide;
        std::array<float, 3> colour;  ///< of a plain line
    };
    struct ViewText {
        int32_t x, y;
        std::string text;
        int32_t font;
        uint8_t red, green, blue;
    };

    RecordingSceneDrawing() { mapServices().sceneDrawing = this; }
    ~RecordingSceneDrawing() override { mapServices().sceneDrawing = nullptr; }
    // The hook holds this object's address. A copy would not be installed, yet its destructor
    // would clear the hook while the first recorder was still in use.
    RecordingSceneDrawing(const RecordingSceneDrawing&) = delete;
    RecordingSceneDrawing& operator=(const RecordingSceneDrawing&) = delete;

    void drawFloatingText(const PString& first, int32_t firstColour, const PString& second,
                          int32_t secondColour, float x, float y, float height) override {
        // The texts are copied into strings of their own, so a record stays valid after the
        // caller's strings are gone.
        texts.push_back({std::string(first.view()), firstColour, std::string(second.view()), secondColour, x, y, height});
    }
    /// The style recorded for a line drawn in a plain colour (`lineColour`).
    static constexpr int32_t kPlainLine = -2;
    void setLineStyle(int32_t style) override { lineStyle = style; }
    void setLineColour(float red, float green, float blue) override {
        // A plain colour replaces the style until a style is set again. The reverse leaves the old
        // colour in place, so a styled line's record may carry a stale colour.
        lineStyle = kPlainLine;
        lineColour = {red, green, blue};
    }
    void drawDrapedLine(float fromX, float fromY, float fromHeight, float toX, float toY, float toHeight,
                        bool wide) override {
        lines.push_back({lineStyle, fromX, fromY, fromHeight, toX, toY, toHeight, wide, lineColour});
    }
    void bindFlashTexture(int32_t index) override { flashTextures.push_back(index); }
    void bindCurrentFlameTexture() override { ++flameBinds; }
    void drawFlamePatch(float x, float y, float halfSize, float height, float topFactor, bool inFrame) override {
        flamePatches.push_back({x, y, halfSize, height, topFactor, inFrame});
    }

    std::vector<FloatingText> texts;
    std::vector<DrapedLine> lines;
    void drawViewText(int32_t x, int32_t y, const PString& text, int32_t font, uint8_t red, uint8_t green,
                      uint8_t blue) override {
        viewTexts.push_back({x, y, std::string(text.view()), font, red, green, blue});
    }

    std::vector<ViewText> viewTexts;
    // -1 means that no style or colour has been set yet, which keeps it apart from kPlainLine.
    int32_t lineStyle = -1;
    std::array<float, 3> lineColour{};
    struct FlamePatch {
        float x, y, halfSize, height, topFactor;
        bool inFrame;
    };
    std::vector<FlamePatch> flamePatches;
    int32_t flameBinds = 0;
    std::vector<int32_t> flashTextures;  ///< the burst index of each flash bound
};

}  // namespace maptest
