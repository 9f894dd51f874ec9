// texgen: makes the game's structure pictures from a readable recipe file and checks them against the
// picture manifest.
//
//   texgen <recipes> <manifest> <BMP folder> <listing>
//   texgen --figures <layout> <recipes> <manifest> <BMP folder> <listing>
//   texgen --terrain <recipes> <manifest> <BMP folder> <listing>
//   texgen --nations <recipes> <manifest> <BMP folder> <listing>
//   texgen --effects <recipes> <manifest> <BMP folder> <listing>
//   texgen --scene <recipes> <manifest> <BMP folder> <listing>
//
// With --figures the recipes are the soldier figures' pictures (uniform parts, faces, small arms), painted
// where the figures' texture layout puts each band. With --terrain they are the battlefield's ground: its
// elevation shades and the textured tiles inside the map's own stencil and road pattern cells, with --nations
// the nations' marks on cards, markers and flags, with --effects the battle's effect pictures (flashes,
// flames, smoke, the clouds' puffs and pieces, the line styles), with --scene the battle's surroundings
// (the skies).
//
// Every recipe line becomes "<number>.bmp" in the folder (and its snow version when it names one); the
// listing names each picture with its size and recipe line. A bad line, a recipe the manifest does not ask
// for or a picture it asks for without a recipe stops the run with the file and line, writing nothing.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "platform/BmpReader.h"
#include "platform/Files.h"
#include "tools/common/RecipeLines.h"
#include "tools/common/ToolArguments.h"
#include "tools/texgen/EffectPictures.h"
#include "tools/texgen/FigurePictures.h"
#include "tools/texgen/NationPictures.h"
#include "tools/texgen/SkyPictures.h"
#include "tools/texgen/TerrainPictures.h"
#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

namespace {

/// Writes through a temporary file so that a failed run never leaves a half-written file.
bool writeFile(const std::string& path, std::span<const uint8_t> bytes) {
    if (!platform::writeWholeFile(path, bytes)) {
        std::fprintf(stderr, "texgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

/// Whether the picture as read, top row first, is the canvas standing upright (its row 0 at the bottom).
bool showsUpright(const platform::Bitmap& read, const texgen::Canvas& canvas) {
    if (read.width != canvas.width || read.height != canvas.height) {
        return false;
    }
    const auto width = static_cast<ptrdiff_t>(canvas.width);
    for (int y = 0; y < canvas.height; ++y) {
        const auto drawn = canvas.pixels.begin() + (canvas.height - 1 - y) * width;
        if (!std::equal(drawn, drawn + width, read.pixels.begin() + y * width)) {
            return false;
        }
    }
    return true;
}

/// Writes one picture after reading its bytes back as the game would.
bool writePicture(const std::string& folder, int32_t number, const texgen::Canvas& canvas) {
    const std::vector<uint8_t> bytes = texgen::encodeBmp(canvas);
    platform::Bitmap check;
    if (platform::decodeBmp(bytes, check) != platform::BmpStatus::ok || !showsUpright(check, canvas)) {
        std::fprintf(stderr, "texgen: picture %d does not read back as drawn\n", number);
        return false;
    }
    return writeFile(folder + "/" + std::to_string(number) + ".bmp", bytes);
}

bool writeListing(const std::string& path, const std::string& text) {
    return writeFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

/// The figure pictures: every recipe checked against the manifest and the layout before any is written.
int makeFigurePictures(const std::string& layoutPath, const std::string& recipePath, const std::string& manifestPath,
                       const std::string& folder, const std::string& listingPath) {
    std::string layoutText;
    texgen::FigureLayout layout;
    if (!tools::readTextFile(layoutPath, layoutText)) {
        std::fprintf(stderr, "texgen: cannot read %s\n", layoutPath.c_str());
        return 1;
    }
    if (const std::string error = texgen::parseFigureLayout(layoutText, layoutPath, layout); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<texgen::FigureRecipe> recipes;
    if (!tools::readCheckedRecipes("texgen", recipePath, manifestPath, texgen::parseFigureRecipes,
                                   texgen::parseManifest, texgen::checkFiguresAgainstManifest, recipes)) {
        return 1;
    }
    std::ostringstream listing;
    for (const texgen::FigureRecipe& r : recipes) {
        if (!writePicture(folder, r.number, texgen::paintFigure(r, layout))) {
            return 1;
        }
        listing << r.number << ' ' << r.width << 'x' << r.height << " line " << r.line << '\n';
    }
    return writeListing(listingPath, listing.str()) ? 0 : 1;
}

/// The ground pictures, shades and tiles: every recipe checked against the manifest before any is written.
int makeTerrainPictures(const std::string& recipePath, const std::string& manifestPath, const std::string& folder,
                        const std::string& listingPath) {
    std::vector<texgen::TerrainRecipe> recipes;
    if (!tools::readCheckedRecipes("texgen", recipePath, manifestPath, texgen::parseTerrainRecipes,
                                   texgen::parseManifest, texgen::checkTerrainAgainstManifest, recipes)) {
        return 1;
    }
    std::ostringstream listing;
    for (const texgen::TerrainRecipe& r : recipes) {
        for (int32_t s = 0; s < r.count; ++s) {
            const int32_t number = r.numbers[static_cast<size_t>(s)];
            if (!writePicture(folder, number, texgen::paintTerrain(r, s))) {
                return 1;
            }
            listing << number << ' ' << r.size << 'x' << r.size << " line " << r.line << '\n';
        }
    }
    return writeListing(listingPath, listing.str()) ? 0 : 1;
}

/// The effect pictures: every recipe checked against the manifest before any is written.
int makeEffectPictures(const std::string& recipePath, const std::string& manifestPath, const std::string& folder,
                       const std::string& listingPath) {
    std::vector<texgen::EffectRecipe> recipes;
    if (!tools::readCheckedRecipes("texgen", recipePath, manifestPath, texgen::parseEffectRecipes,
                                   texgen::parseManifest, texgen::checkEffectsAgainstManifest, recipes)) {
        return 1;
    }
    std::ostringstream listing;
    for (const texgen::EffectRecipe& r : recipes) {
        for (int32_t k = 0; k < r.count; ++k) {
            if (!writePicture(folder, r.number + k, texgen::paintEffect(r, k))) {
                return 1;
            }
            listing << r.number + k << ' ' << r.size << 'x' << r.size << " line " << r.line << '\n';
        }
    }
    return writeListing(listingPath, listing.str()) ? 0 : 1;
}

/// Pictures of one recipe each (nations, skies): every recipe checked against the manifest before
/// any is written.
template <class Recipe, class Parse, class Check, class Paint>
int makeOnePicturePerRecipe(const std::string& recipePath, const std::string& manifestPath,
                            const std::string& folder, const std::string& listingPath, Parse parse,
                            Check check, Paint paint) {
    std::vector<Recipe> recipes;
    if (!tools::readCheckedRecipes("texgen", recipePath, manifestPath, parse, texgen::parseManifest, check,
                                   recipes)) {
        return 1;
    }
    std::ostringstream listing;
    for (const Recipe& r : recipes) {
        const texgen::Canvas canvas = paint(r);
        if (!writePicture(folder, r.number, canvas)) {
            return 1;
        }
        listing << r.number << ' ' << canvas.width << 'x' << canvas.height << " line " << r.line << '\n';
    }
    return writeListing(listingPath, listing.str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: texgen <recipes> <manifest> <BMP folder> <listing>\n"
        "       texgen --figures <layout> <recipes> <manifest> <BMP folder> <listing>\n"
        "       texgen --terrain <recipes> <manifest> <BMP folder> <listing>\n"
        "       texgen --nations <recipes> <manifest> <BMP folder> <listing>\n"
        "       texgen --effects <recipes> <manifest> <BMP folder> <listing>\n"
        "       texgen --scene <recipes> <manifest> <BMP folder> <listing>\n"
        "Draws the structure pictures of the recipes (with --figures the soldier figures' pictures, by the\n"
        "figures' texture layout; with --terrain the ground's shades and tiles; with --nations the nations'\n"
        "marks; with --effects the effect pictures; with --scene the skies) into the folder, checked against\n"
        "the manifest, and lists them.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage,
                                                         {{"--figures", true},
                                                          {"--terrain", false},
                                                          {"--nations", false},
                                                          {"--effects", false},
                                                          {"--scene", false}})) {
        return *answered;
    }
    if (argc == 7 && std::string(argv[1]) == "--figures") {
        return makeFigurePictures(argv[2], argv[3], argv[4], argv[5], argv[6]);
    }
    if (argc == 6 && std::string(argv[1]) == "--terrain") {
        return makeTerrainPictures(argv[2], argv[3], argv[4], argv[5]);
    }
    if (argc == 6 && std::string(argv[1]) == "--effects") {
        return makeEffectPictures(argv[2], argv[3], argv[4], argv[5]);
    }
    if (argc == 6 && std::string(argv[1]) == "--nations") {
        return makeOnePicturePerRecipe<texgen::NationRecipe>(
            argv[2], argv[3], argv[4], argv[5], texgen::parseNationRecipes,
            texgen::checkNationsAgainstManifest, texgen::paintNation);
    }
    if (argc == 6 && std::string(argv[1]) == "--scene") {
        return makeOnePicturePerRecipe<texgen::SkyRecipe>(
            argv[2], argv[3], argv[4], argv[5], texgen::parseSkyRecipes, texgen::checkSkiesAgainstManifest,
            texgen::paintSky);
    }
    if (argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string recipePath = argv[1], manifestPath = argv[2], folder = argv[3], listingPath = argv[4];
    std::vector<texgen::Recipe> recipes;
    if (!tools::readCheckedRecipes("texgen", recipePath, manifestPath, texgen::parseRecipes, texgen::parseManifest,
                                   texgen::checkAgainstManifest, recipes)) {
        return 1;
    }
    std::ostringstream listing;
    for (const texgen::Recipe& r : recipes) {
        const texgen::Canvas canvas = texgen::paint(r);
        if (!writePicture(folder, r.number, canvas)) {
            return 1;
        }
        listing << r.number << ' ' << r.width << 'x' << r.height << " line " << r.line << '\n';
        if (r.snowNumber != 0) {
            if (!writePicture(folder, r.snowNumber, texgen::snowed(canvas, r))) {
                return 1;
            }
            listing << r.snowNumber << ' ' << r.width << 'x' << r.height << " line " << r.line << " snow\n";
        }
    }
    return writeListing(listingPath, listing.str()) ? 0 : 1;
}
