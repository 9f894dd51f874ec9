// The soldier figures as a player sees them, pixel for pixel against reference pictures in
// tests/data/scene/figures (VELMORA_UPDATE_REFERENCES=1 writes them again; then look at them). Each uniform
// slot wears its own colour checker, so a part in the wrong slot shows.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/ReferencePicture.h"
#include "engine/Renderer3D.h"
#include "models/SlotTextures.h"
#include "platform/PixelPacking.h"
#include "platform/RasterDevice.h"
#include "scene/InfantryFigures.h"
#include "units/FakeUnitBattle.h"
#include "units/PoseTables.h"

namespace {

constexpr int32_t kRifleSquad = 0;
constexpr int32_t kCrewFigure = 242;
constexpr float kSpacing = 70.0f;
constexpr float kRowHeight = 175.0f;

/// Rows x columns of figures seen from in front, to their right and a little above, one draw per cell.
platform::Surface picture(int32_t columns, int32_t rows, const std::function<void(int32_t, int32_t)>& cell) {
    const int width = 36 * columns, height = 76 * rows;
    platform::Surface colour(width, height), depth(width, height);
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D r(device);
    r.init();
    Renderer3D::setInstance(&r);
    const float across = kSpacing * static_cast<float>(columns);
    const float fov = 2.0f * std::atan(across * 0.5f / 4000.0f) * 57.29578f * 1.3f;
    r.setProjection(0, 0, width, height, fov, 10.0f, 20000.0f);
    device.clear(0, 0, width, height, platform::RasterDevice::kClearTarget,
                 platform::packPixel(colour.format, 72, 84, 96), 1.0f);
    r.beginFrame();
    // Seen from in front, the figures' right hand is the picture's left: columns run toward -x.
    const float midX = -kSpacing * static_cast<float>(columns - 1) * 0.5f;
    const float midZ = kRowHeight * static_cast<float>(rows) * 0.5f - 10.0f;
    r.lookAt(midX + 1400.0f, 3700.0f, midZ + 500.0f, midX, 0.0f, midZ, 0, 0, 1);
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            r.pushMatrix();
            r.translate(-kSpacing * static_cast<float>(column), 0.0f, kRowHeight * static_cast<float>(rows - 1 - row));
            cell(row, column);
            r.popMatrix();
        }
    }
    r.endFrame();
    Renderer3D::setInstance(nullptr);
    return colour;
}

struct FigurePictures : testing::Test {
    FigurePictures() {
        battle.viewer = 1;
        figureDrawState() = FigureDrawState{};
        setThirdSquadMemberShown(true);
    }
    ~FigurePictures() override {
        // The checkers belong to the test, not to the units.
        for (InfantryUnit* u : made) {
            for (auto& set : u->cachedPictures) {
                set.fill(nullptr);
            }
        }
    }
    InfantryUnit* dressed(int32_t type, int32_t country) {
        InfantryUnit* u = battle.make<InfantryUnit>(type, country, 50.0f, 50.0f);
        made.push_back(u);
        u->active = 1;
        for (size_t slot = 1; slot <= 6; ++slot) {
            u->cachedPictures[0][slot] = const_cast<Picture*>(textures.picture(static_cast<int>(slot)));
            u->cachedPictures[1][slot] = u->cachedPictures[0][slot];
        }
        return u;
    }
    void posed(InfantryUnit& u, int32_t set) {
        for (int32_t j = 0; j < kPoseValues; ++j) {
            u.poseState[static_cast<size_t>(3 * j)] = poseTables().keyFrames[set][0][j];
        }
    }
    unittest::FixtureTables tables;
    unittest::FakeUnitBattle battle;
    SlotTextures textures;
    std::vector<InfantryUnit*> made;
};

// Seven levels across, the six headgear groups down (beret, soft cap, the three helmets, the narrowed
// helmet), in four poses.
TEST_F(FigurePictures, LevelsHeadgearAndPoses) {
    constexpr std::array<int32_t, 6> kCountries{4, 9, 6, 7, 3, 0};
    const struct {
        const char* name;
        int32_t set;
        bool surrendered;
    } poses[] = {{"standing", 2, false}, {"firing", 3, false}, {"prone", 5, false}, {"surrendered", 122, true}};
    for (const auto& p : poses) {
        SCOPED_TRACE(p.name);
        std::array<InfantryUnit*, 6> men{};
        for (size_t i = 0; i < men.size(); ++i) {
            men[i] = dressed(kRifleSquad, kCountries[i]);
            men[i]->surrendered = p.surrendered;
            posed(*men[i], p.set);
        }
        const platform::Surface image = picture(7, 6, [&](int32_t row, int32_t column) {
            figureDrawState().uniformCountry = kCountries[static_cast<size_t>(row)];
            drawFigure(*men[static_cast<size_t>(row)], column, 0, true);
        });
        enginetest::compareWithReference(image, std::string("scene/figures/levels-") + p.name,
                                         std::string("figures-levels-") + p.name);
    }
}

// The small arms of kinds 0-11 across, the three looks down (German, American, British), at level 0.
TEST_F(FigurePictures, SmallArmsInThreeLooks) {
    constexpr std::array<int32_t, 3> kCountries{6, 0, 3};
    std::array<InfantryUnit*, 3> men{};
    for (size_t i = 0; i < men.size(); ++i) {
        men[i] = dressed(kRifleSquad, kCountries[i]);
        posed(*men[i], 3);
    }
    const platform::Surface image = picture(12, 3, [&](int32_t row, int32_t column) {
        InfantryUnit& man = *men[static_cast<size_t>(row)];
        figureDrawState().uniformCountry = kCountries[static_cast<size_t>(row)];
        figureDrawState().holdsCrewWeapon = column == 9;
        // The type's kind for man 0 is the column's kind.
        const_cast<InfantryType*>(man.type())->slotKinds[0] = column;
        drawFigure(man, 0, 0, true);
        figureDrawState().holdsCrewWeapon = 0;
    });
    const_cast<InfantryType*>(men[0]->type())->slotKinds[0] = 0;
    enginetest::compareWithReference(image, "scene/figures/small-arms", "figures-small-arms");
}

// A crew template posed as each rider kind 0-9.
TEST_F(FigurePictures, RiderKinds) {
    InfantryUnit* crew = dressed(kCrewFigure, 0);
    const platform::Surface image = picture(10, 1, [&](int32_t, int32_t column) {
        poseAsRider(*crew, column, 0.0f);
        figureDrawState().drawingUnitMen = 0;
        drawInfantryUnit(*crew, true, 1.0f);
        figureDrawState().drawingUnitMen = 1;
    });
    enginetest::compareWithReference(image, "scene/figures/riders", "figures-riders");
}

}  // namespace
