#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Surface.h"

class Picture;
class KeyedPicture;

/// One queued call of 3-D text.
struct TextLabel3D {
    std::string text;  ///< at most 255 characters, as the strings that views hand in
    int32_t x = 0;
    int32_t y = 0;
    int32_t alignment = 0;
    int32_t font = 0;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

/// The bitmap-font text and the drawn pointer of 3-D mode: texts asked for during a frame are queued and
/// drawn over the frame's opaque polygons at its end, each composed on a small scratch line in its colour
/// and blitted onto the back buffer.
class Text3D {
public:
    static constexpr int kScratchRows = 15;
    static constexpr int32_t kPointerPicture = 30010;

    Text3D();
    ~Text3D();
    Text3D(const Text3D&) = delete;
    Text3D& operator=(const Text3D&) = delete;

    /// Loads font picture 30000 + font once.
    void loadFont(int32_t font);
    bool hasFont(int32_t font) const;
    /// Pixels a text takes: every character 7 in the fixed font, the glyph widths in the others.
    static int32_t textWidth(const char* text, int32_t font);

    /// Queues the text, or draws it at once while the queue is being drawn; y is the baseline.
    void drawText(platform::Surface& screen, const char* text, int32_t x, int32_t y, int32_t alignment,
                  int32_t font, uint8_t red, uint8_t green, uint8_t blue);
    /// Draws and empties the queue, in the order the texts were asked for.
    void drawQueued(platform::Surface& screen);
    size_t queuedCount() const { return queue.size(); }

    /// Loads the pointer picture when the renderer must draw the pointer itself, else forgets it.
    void initCursor(bool drawnPointer);
    /// Whether the pointer is drawn here (a pointer picture was asked for) rather than by the system.
    bool drawsCursor() const { return cursor != nullptr; }
    void showCursor(bool show) { cursorHidden = !show; }
    /// The pointer picture with its top left at (x, y), kept on the screen (x and y come back limited);
    /// false when no pointer is drawn.
    bool drawCursor(platform::Surface& screen, int32_t& x, int32_t& y);

private:
    void compose(platform::Surface& screen, const TextLabel3D& label);

    std::array<std::unique_ptr<KeyedPicture>, 3> fonts;
    std::unique_ptr<Picture> cursor;
    bool cursorHidden = false;
    platform::Surface scratch;
    std::vector<TextLabel3D> queue;
    bool drawingQueue = false;
};
