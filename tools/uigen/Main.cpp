// uigen: draws the battle screen's menu pictures (item labels, menu backgrounds, item markers) and the front
// end's (the main screen's pictures, its buttons and help line, the save name box) from a readable recipe
// file, with the program's own fonts, and checks them against the picture manifest.
//
//   uigen <recipes> <manifest> <BMP folder> <listing>
//
// Every recipe line becomes "<number>.bmp" in the folder; the listing names each picture with its size and
// recipe line. A bad line, a picture the manifest does not ask uigen for, one it asks for without a recipe
// or at another size, or a number the manifest lists twice stops the run naming the file and line, writing
// nothing.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/BmpReader.h"
#include "platform/BmpWriter.h"
#include "platform/Files.h"
#include "platform/Font.h"
#include "tools/common/RecipeLines.h"
#include "tools/common/ToolArguments.h"
#include "tools/uigen/UiRecipe.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

/// The pictures' colours: the olive of the battle screen's panels.
constexpr Rgb kItemGround{58, 64, 40};
constexpr Rgb kItemLight{92, 100, 64};
constexpr Rgb kItemDark{30, 34, 20};
constexpr Rgb kPanelGround{40, 46, 28};
constexpr Rgb kPanelBorder{120, 130, 80};
constexpr Rgb kPanelBand{25, 30, 18};
constexpr Rgb kText{235, 225, 180};
constexpr Rgb kShadow{0, 0, 0};
constexpr Rgb kLitMarker{255, 220, 60};
constexpr Rgb kPlainMarker{120, 120, 80};
/// The band above a menu's first item, pixels.
constexpr int kPanelBandHeight = 20;
/// Where a label's words start and stand.
constexpr int kLabelLeft = 6;
constexpr int kLabelBaseline = 14;
constexpr int kFontHeight = 12;
constexpr int kBoldWeight = 700;

/// A picture being drawn, row 0 at the top.
struct Canvas {
    int width;
    int height;
    std::vector<Rgb> pixels;
    Canvas(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<size_t>(w * h), fill) {}
    void set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            pixels[static_cast<size_t>(y * width + x)] = c;
        }
    }
    void row(int y, Rgb c) {
        for (int x = 0; x < width; ++x) {
            set(x, y, c);
        }
    }
    void column(int x, Rgb c) {
        for (int y = 0; y < height; ++y) {
            set(x, y, c);
        }
    }
};

/// The text in the colour with a black shadow one pixel right and below, its left end at x (centred on x
/// with centre).
void drawText(Canvas& canvas, const platform::Font& font, const std::string& text, int x, int baseline,
              bool centre) {
    if (text.empty()) {
        return;
    }
    if (centre) {
        x -= font.textWidth(text.data(), text.size()) / 2;
    }
    platform::Surface mask(canvas.width, canvas.height);
    const platform::Rect clip{0, 0, canvas.width, canvas.height};
    font.drawText(mask, x, baseline, text.data(), text.size(), 0xFFFF, clip);
    for (const auto& [dx, colour] : {std::pair{1, kShadow}, std::pair{0, kText}}) {
        for (int y = 0; y < canvas.height; ++y) {
            for (int px = 0; px < canvas.width; ++px) {
                if (mask.at(px, y) == 0xFFFF) {
                    canvas.set(px + dx, y + dx, colour);
                }
            }
        }
    }
}

/// A diamond filling the square, solid or as its outline.
void drawDiamond(Canvas& canvas, Rgb colour, bool solid) {
    const int c = canvas.width / 2, r = canvas.width / 2 - 4;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const int d = std::abs(x - c) + std::abs(y - canvas.height / 2);
            if (solid ? d <= r : d == r) {
                canvas.set(x, y, colour);
            }
        }
    }
}

// The front end's colours: a dusk sky over fields, dark red frames as the message boxes have.
constexpr Rgb kSkyTop{38, 44, 70};
constexpr Rgb kSkyLow{150, 120, 90};
constexpr Rgb kFieldNear{46, 58, 30};
constexpr Rgb kFieldFar{78, 86, 46};
constexpr Rgb kHill{34, 40, 26};
constexpr Rgb kFrame{150, 0, 0};
constexpr Rgb kFace{20, 20, 20};
constexpr Rgb kFacePressed{70, 10, 10};
constexpr Rgb kFaceLit{60, 30, 20};
constexpr Rgb kBand{25, 20, 16};
constexpr Rgb kWell{235, 230, 215};
/// The option buttons' light faces, on which their black, grey and red labels read.
constexpr Rgb kOptionFace{185, 175, 135};
constexpr Rgb kOptionFaceOn{220, 210, 170};
constexpr Rgb kOptionRim{90, 80, 50};

Rgb mix(Rgb a, Rgb b, int at, int of) {
    auto part = [&](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(x + (y - x) * at / std::max(of, 1));
    };
    return {part(a.r, b.r), part(a.g, b.g), part(a.b, b.b)};
}

void fillBox(Canvas& canvas, int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            canvas.set(x, y, c);
        }
    }
}

void frameBox(Canvas& canvas, int x0, int y0, int x1, int y1, int thickness, Rgb c) {
    fillBox(canvas, x0, y0, x1, y0 + thickness, c);
    fillBox(canvas, x0, y1 - thickness, x1, y1, c);
    fillBox(canvas, x0, y0, x0 + thickness, y1, c);
    fillBox(canvas, x1 - thickness, y0, x1, y1, c);
}

/// The main screen's picture: sky, a line of hills, fields, the title in the sky.
void paintBackdrop(Canvas& canvas, const platform::Font& font, const std::string& title) {
    const int horizon = canvas.height * 11 / 20;
    for (int y = 0; y < canvas.height; ++y) {
        canvas.row(y, y < horizon ? mix(kSkyTop, kSkyLow, y, horizon)
                                  : mix(kFieldFar, kFieldNear, y - horizon, canvas.height - horizon));
    }
    for (int x = 0; x < canvas.width; ++x) {
        // Two slow waves make the hills' line; the same for every build.
        const int rise = (x * 7 % 97) / 24 + ((x / 3) % 120 < 60 ? (x / 3) % 60 : 60 - (x / 3) % 60) / 4;
        for (int y = horizon - rise; y < horizon; ++y) {
            canvas.set(x, y, kHill);
        }
    }
    drawText(canvas, font, title, canvas.width / 2, canvas.height / 6, true);
}

/// A strip of frames of one button: normal, pressed, and (three frames) under the pointer.
void paintStrip(Canvas& canvas, const platform::Font& font, const std::string& text, int frames) {
    const int h = canvas.height / frames;
    const Rgb faces[] = {kFace, kFacePressed, kFaceLit};
    for (int f = 0; f < frames; ++f) {
        fillBox(canvas, 0, f * h, canvas.width, (f + 1) * h, faces[f]);
        frameBox(canvas, 0, f * h, canvas.width, (f + 1) * h, f == 2 ? 3 : 2, f == 0 ? kPanelBorder : kFrame);
        drawText(canvas, font, text, canvas.width / 2 + (f == 1 ? 1 : 0), f * h + h / 2 + 5, true);
    }
}

/// The ground of a nation's cell by its code; the file list's cells and the battle screen's flags and
/// icons share them.
Rgb nationGround(const std::string& code) {
    static const std::pair<const char*, Rgb> kGrounds[] = {
        {"CA", {170, 20, 20}}, {"US", {30, 50, 130}}, {"DE", {60, 60, 60}},  {"FR", {40, 70, 160}},
        {"PL", {190, 60, 90}}, {"GB", {120, 30, 50}}, {"SS", {35, 35, 35}},  {"FJ", {90, 120, 60}},
        {"VS", {120, 95, 60}}, {"GJ", {50, 100, 90}}};
    for (const auto& [name, ground] : kGrounds) {
        if (code == name) {
            return ground;
        }
    }
    return kFace;
}

Canvas paint(const uigen::Recipe& r, const platform::Font& font) {
    using uigen::Style;
    switch (r.style) {
        case Style::label: {
            Canvas canvas(r.width, r.height, kItemGround);
            canvas.row(0, kItemLight);
            canvas.row(r.height - 1, kItemDark);
            drawText(canvas, font, r.text, kLabelLeft, kLabelBaseline, false);
            return canvas;
        }
        case Style::buttons:
        case Style::panel: {
            // A panel of buttons names itself by its faces: its title stays off the picture.
            const bool titled = r.style == Style::panel;
            Canvas canvas(r.width, r.height, kPanelGround);
            for (int y = 0; titled && y < std::min(kPanelBandHeight, r.height); ++y) {
                canvas.row(y, kPanelBand);
            }
            canvas.row(0, kPanelBorder);
            canvas.row(r.height - 1, kPanelBorder);
            canvas.column(0, kPanelBorder);
            canvas.column(r.width - 1, kPanelBorder);
            if (titled) {
                drawText(canvas, font, r.text, r.width / 2, kLabelBaseline, true);
            }
            // The faces of the panel's buttons as they stand unpressed; a press shows the pressed face over one.
            for (const uigen::ButtonFace& f : r.faces) {
                fillBox(canvas, f.x, f.y, f.x + f.width, f.y + f.height, kFace);
                frameBox(canvas, f.x, f.y, f.x + f.width, f.y + f.height, 1, kPanelBorder);
                drawText(canvas, font, f.label, f.x + f.width / 2, f.y + f.height / 2 + 5, true);
            }
            return canvas;
        }
        case Style::litMarker:
        case Style::marker: {
            Canvas canvas(r.width, r.height, kItemGround);
            canvas.row(0, kItemLight);
            canvas.row(r.height - 1, kItemDark);
            const bool lit = r.style == Style::litMarker;
            drawDiamond(canvas, lit ? kLitMarker : kPlainMarker, lit);
            return canvas;
        }
        case Style::backdrop: {
            Canvas canvas(r.width, r.height, kSkyTop);
            paintBackdrop(canvas, font, r.text);
            return canvas;
        }
        case Style::strip3:
        case Style::strip2: {
            Canvas canvas(r.width, r.height, kFace);
            paintStrip(canvas, font, r.text, r.style == Style::strip3 ? 3 : 2);
            return canvas;
        }
        case Style::band: {
            Canvas canvas(r.width, r.height, kBand);
            canvas.row(0, kFrame);
            return canvas;
        }
        case Style::box: {
            // The save name box: its title on the left, the name's well in the middle, room for the
            // buttons on the right.
            Canvas canvas(r.width, r.height, kFace);
            frameBox(canvas, 0, 0, r.width, r.height, 6, kFrame);
            drawText(canvas, font, r.text, 20, r.height / 2 + 5, false);
            fillBox(canvas, 220, 37, 484, 63, kWell);  // around the 31-column name field at (224, 41)
            return canvas;
        }
        case Style::flags: {
            // Each cell's ground, a light rim and its letters; a nation's airborne cell takes its ground.
            Canvas canvas(r.width, r.height, kFace);
            std::istringstream words(r.text);
            std::string word;
            for (int cell = 0; words >> word; ++cell) {
                const int x0 = cell * 20;
                fillBox(canvas, x0, 0, x0 + 20, r.height, nationGround(word));
                frameBox(canvas, x0, 0, x0 + 20, r.height, 1, kText);
                drawText(canvas, font, word, x0 + 10, r.height / 2 + 5, true);
            }
            return canvas;
        }
        case Style::emblem: {
            // The nation's ground and rim, lettered with the words after its code (or the code).
            std::istringstream words(r.text);
            std::string code, rest, word;
            words >> code;
            while (words >> word) {
                rest += (rest.empty() ? "" : " ") + word;
            }
            Canvas canvas(r.width, r.height, nationGround(code));
            frameBox(canvas, 0, 0, r.width, r.height, 1, kText);
            drawText(canvas, font, rest.empty() ? code : rest, r.width / 2, r.height / 2 + 5, true);
            return canvas;
        }
        case Style::summary: {
            // The unit panel with no unit selected: the turn's words, and the key help button at
            // (103, 65)-(182, 84) that a press opens.
            Canvas canvas(r.width, r.height, kPanelGround);
            frameBox(canvas, 0, 0, r.width, r.height, 1, kPanelBorder);
            drawText(canvas, font, "TURN", 140, 14, true);
            drawText(canvas, font, "OF", 210, 14, true);
            fillBox(canvas, 103, 65, 183, r.height, kFace);
            frameBox(canvas, 103, 65, 183, r.height, 1, kFrame);
            drawText(canvas, font, r.text, 143, 79, true);
            return canvas;
        }
        case Style::briefing: {
            // The areas the screen's invisible buttons cover, and the page count's place.
            Canvas canvas(r.width, r.height, kPanelGround);
            frameBox(canvas, 0, 0, r.width, r.height, 2, kPanelBorder);
            drawText(canvas, font, "PAGE", r.width / 2, 138, true);
            drawText(canvas, font, "OF", r.width / 2, 173, true);
            const struct {
                int top, bottom;
                const char* text;
            } areas[] = {{260, 306, "PAGE BACK"}, {313, 359, "PAGE ON"}, {422, 480, "CONTINUE"}};
            for (const auto& a : areas) {
                fillBox(canvas, 4, a.top, r.width - 4, a.bottom, kFace);
                frameBox(canvas, 4, a.top, r.width - 4, a.bottom, 2, kFrame);
                drawText(canvas, font, a.text, r.width / 2, (a.top + a.bottom) / 2 + 5, true);
            }
            return canvas;
        }
        case Style::option:
        case Style::optionOn: {
            const bool on = r.style == Style::optionOn;
            Canvas canvas(r.width, r.height, on ? kOptionFaceOn : kOptionFace);
            frameBox(canvas, 0, 0, r.width, r.height, on ? 2 : 1, on ? kFrame : kOptionRim);
            return canvas;
        }
        case Style::face: {
            Canvas canvas(r.width, r.height, kFacePressed);
            frameBox(canvas, 0, 0, r.width, r.height, 1, kFrame);
            drawText(canvas, font, r.text, r.width / 2 + 1, r.height / 2 + 5, true);
            return canvas;
        }
    }
    return Canvas(r.width, r.height, kItemGround);
}

/// An uncompressed 24-bit bottom-up BMP of the canvas.
std::vector<uint8_t> encodeBmp(const Canvas& canvas) {
    std::vector<uint8_t> bytes = platform::bmpHeaders(canvas.width, canvas.height, 24, 0);
    const uint32_t rowBytes = platform::bmpRowBytes(canvas.width, 24);
    for (int y = canvas.height - 1; y >= 0; --y) {
        const size_t start = bytes.size();
        for (int x = 0; x < canvas.width; ++x) {
            const Rgb c = canvas.pixels[static_cast<size_t>(y * canvas.width + x)];
            bytes.insert(bytes.end(), {c.b, c.g, c.r});
        }
        bytes.resize(start + rowBytes, 0);
    }
    return bytes;
}

bool writeFile(const std::string& path, std::span<const uint8_t> bytes) {
    if (!platform::writeWholeFile(path, bytes)) {
        std::fprintf(stderr, "uigen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: uigen <recipes> <manifest> <BMP folder> <listing>\n"
        "Draws the menu pictures of the recipes into the folder, checked against the manifest, and lists\n"
        "them.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage)) {
        return *answered;
    }
    if (argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string recipePath = argv[1], manifestPath = argv[2], folder = argv[3], listingPath = argv[4];
    std::vector<uigen::Recipe> recipes;
    if (!tools::readCheckedRecipes("uigen", recipePath, manifestPath, uigen::parseRecipes,
                                   uigen::parseManifest, uigen::checkAgainstManifest, recipes)) {
        return 1;
    }
    const std::unique_ptr<platform::Font> font = platform::Font::open("Arial", kFontHeight, kBoldWeight);
    if (font == nullptr) {
        std::fprintf(stderr, "uigen: no font to draw the labels with\n");
        return 1;
    }
    std::ostringstream listing;
    for (const uigen::Recipe& r : recipes) {
        const std::vector<uint8_t> bytes = encodeBmp(paint(r, *font));
        platform::Bitmap check;
        if (platform::decodeBmp(bytes, check) != platform::BmpStatus::ok || check.width != r.width ||
            check.height != r.height) {
            std::fprintf(stderr, "uigen: picture %d does not read back as drawn\n", r.number);
            return 1;
        }
        if (!writeFile(folder + "/" + std::to_string(r.number) + ".bmp", bytes)) {
            return 1;
        }
        listing << r.number << ' ' << r.width << 'x' << r.height << " line " << r.line << '\n';
    }
    const std::string text = listing.str();
    return writeFile(listingPath, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) ? 0
                                                                                                         : 1;
}
