/*
 * Runs one frame of the battle scene: camera, blocks in view, units, then overlays, structures,
 * obstacles, terrain and ground marks, with labels, flames, smoke and sound upkeep at the end.
 * drawFrame stores the frame's input and options for the steps and then takes either the normal or
 * the picking path; both share middleSteps. The block codes refreshed right after the camera are
 * what later passes cull by, and they are recomputed only once something has marked them stale.
 * Constructing a BattleScene installs it as the shared scene drawing and view scale, and its
 * destructor withdraws only what is still its own.
 */
#include "scene/SceneFrame.h"

#include <algorithm>
#include <array>

#include "app/Application.h"
#include "app/View.h"
#include "app/toolkit/BoundingBox.h"
#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/Random.h"
#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/Landmark.h"
#include "map/MapBattleServices.h"
#include "map/LinearObstacle.h"
#include "map/MapObjectList.h"
#include "map/SoundEffect.h"
#include "map/Structure.h"
#include "map/TerrainKind.h"
#include "models/VehicleModels.h"
#include "scene/FireAndSmoke.h"
#include "scene/MapOverlays.h"
#include "scene/TerrainPass.h"
#include "scene/UnitPass.h"
#include "scene/ViewScale.h"
#include "units/InfantryUnit.h"
#include "units/UnitServices.h"

namespace {

// Indexed by the value of SceneStep, so the names must stay in the order of its enumerators.
constexpr std::array<const char*, 18> kStepNames = {
    "camera",      "blocks in view", "sky",         "units",         "pick mark",
    "setup zones", "victory flags",  "effects",     "structures",    "walls",
    "terrain",     "ground marks",   "trees",       "rain and snow", "landmark labels",
    "tile flames", "fire and smoke", "sound upkeep"};

constexpr float kBlockMetres = 80.0f;
constexpr int32_t kSoundPlacingMs = 1000;
/// A turned ground mark reaches this far past its half size from its middle (the diagonal).
constexpr float kMarkReach = 1.415f;

int32_t blockCode(const BoundingBox& box) {
    // Starting from true means that a visible box counts as partly in view unless the test says
    // that it needs no clipping.
    bool needsClip = true;
    if (!box.isVisible(&needsClip)) {
        return kBlockOutOfView;
    }
    return needsClip ? kBlockPartlyInView : kBlockWhollyInView;
}

float gridFloat(const Grid2D& grid, int32_t row, int32_t column) {
    // The cell's bytes are read as a float, so this suits only grids whose cells hold floats. A
    // cell outside the grid reads as 0.
    return grid.holdsCell(row, column) ? *reinterpret_cast<const float*>(grid.cell(row, column)) : 0.0f;
}

/// A block's box as the view test takes it: based on the block's middle, truncated to whole metres, at its
/// lowest ground, as high as its ground rises.
BoundingBox blockBox(const Battlefield& map, int32_t i, int32_t j) {
    // A block missing from the height grids gets 0 for both, which makes a flat box at height
    // zero.
    const float lowest = gridFloat(map.blockMinHeights, i, j);
    const float highest = gridFloat(map.blockMaxHeights, i, j);
    // Block 0 has its middle at 40 m and block 3 at 280 m.
    const auto x = static_cast<float>(static_cast<int32_t>((static_cast<float>(i) + 0.5f) * kBlockMetres));
    const auto y = static_cast<float>(static_cast<int32_t>((static_cast<float>(j) + 0.5f) * kBlockMetres));
    BoundingBox box;
    box.set(x, y, lowest, kBlockMetres, kBlockMetres, highest - lowest);
    return box;
}

/// Blocks rows first to last and columns first to last (exclusive) of the grid, tested together first.
struct BlockGroup {
    int32_t firstRow, firstColumn, lastRow, lastColumn;
};

/// Blocks are tested in groups of 4 x 4 first: a box holding all of a group's boxes that lies wholly outside
/// the view volume (or wholly inside) answers for every block in it, since the volume is convex; only the
/// groups the volume's faces cut are tested block by block.
constexpr int32_t kBlocksPerGroup = 4;
/// Metres the group's box reaches past its blocks' boxes, so that rounding never lets it answer for a box
/// it does not hold.
constexpr float kGroupMargin = 0.5f;

void setGroupCodes(Battlefield& map, const BlockGroup& group, int32_t code) {
    for (int32_t i = group.firstRow; i < group.lastRow; ++i) {
        for (int32_t j = group.firstColumn; j < group.lastColumn; ++j) {
            *map.scene.visibleBlocks.cell(i, j) = static_cast<uint8_t>(code);
        }
    }
}

void updateBlockGroup(Battlefield& map, Drawing3D* drawing, const BlockGroup& group) {
    // Without an installed drawing there is no view volume to test against, so the blocks count as
    // out of view and the passes that cull by them draw nothing there.
    if (drawing == nullptr) {
        setGroupCodes(map, group, kBlockOutOfView);
        return;
    }
    // The limits start inverted, so the first block's box replaces both of them.
    std::array<float, 3> low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (int32_t i = group.firstRow; i < group.lastRow; ++i) {
        for (int32_t j = group.firstColumn; j < group.lastColumn; ++j) {
            const BoundingBox b = blockBox(map, i, j);
            const std::array<float, 3> centre{b.centreX, b.centreY, b.centreZ}, half{b.halfX, b.halfY, b.halfZ};
            for (size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], centre[k] - half[k]);
                high[k] = std::max(high[k], centre[k] + half[k]);
            }
        }
    }
    std::array<float, 3> centre{}, half{};
    for (size_t k = 0; k < 3; ++k) {
        centre[k] = 0.5f * (low[k] + high[k]);
        // The margin is added to the half sizes and so widens the box on every side. The answer
        // given for the group then holds for each box in it despite rounding.
        half[k] = 0.5f * (high[k] - low[k]) + kGroupMargin;
    }
    const int32_t whole = drawing->frustumTest(centre[0], centre[1], centre[2], half[0], half[1], half[2]);
    // Positive means wholly inside, negative wholly outside, and zero that a face of the volume
    // may cut the group. A full group of 16 blocks is thus settled by one test, or takes 17 when
    // it is cut.
    if (whole != 0) {
        setGroupCodes(map, group, whole > 0 ? kBlockWhollyInView : kBlockOutOfView);
        return;
    }
    for (int32_t i = group.firstRow; i < group.lastRow; ++i) {
        for (int32_t j = group.firstColumn; j < group.lastColumn; ++j) {
            *map.scene.visibleBlocks.cell(i, j) = static_cast<uint8_t>(blockCode(blockBox(map, i, j)));
        }
    }
}

/// Whether the box lies only over blocks out of view, so that its own view test can be skipped.
bool inBlocksOutOfView(const Battlefield& map, const BoundingBox& box) {
    // The larger half size serves for both directions. A long thin box therefore asks about more
    // blocks than it covers, which may keep it needlessly but does not drop it by mistake.
    return map.areaViewCode(box.centreX, box.centreY, std::max(box.halfX, box.halfY)) == kBlockOutOfView;
}

void forEachMark(const MapObjectList* marks, FunctionRef<void(const GroundMark&)> visit) {
    // A list that was never made counts as one without marks.
    if (marks == nullptr) {
        return;
    }
    for (int32_t i = 0; i < marks->count(); ++i) {
        visit(*marks->at(i));
    }
}

}  // namespace

const char* sceneStepName(SceneStep step) {
    return kStepNames[static_cast<size_t>(step)];
}

FrameInput FrameInput::fromApplication() {
    FrameInput input;
    // Without an application, as in a frame run on its own, the input keeps its default values.
    if (const Application* app = Application::instance()) {
        input.frameMs = app->frameDuration();
        input.framesPerSecond = app->framesPerSecond();
        input.screenWidth = app->screenWidth();
        input.handlingKey = app->inInputHandler();
        input.tickNow = app->tickNow();
    }
    return input;
}

// --- The scene's frame ---------------------------------------------------------------------------------

BattleScene::BattleScene() {
    // The scene registers itself as the scene drawing and the view scale and installs the game's
    // vehicle models, so other code reaches them without holding this object.
    setBattleSceneDrawing(this);
    mapServices().viewScale = this;
    VehicleModelDrawing::install(&gameVehicleModels());
}

BattleScene::~BattleScene() {
    // Each registration is withdrawn only if it still points here, so destroying an older scene
    // does not unhook a newer one.
    if (battleSceneDrawing() == this) {
        setBattleSceneDrawing(nullptr);
    }
    if (mapServices().viewScale == this) {
        mapServices().viewScale = nullptr;
    }
    if (VehicleModelDrawing::current() == &gameVehicleModels()) {
        VehicleModelDrawing::install(nullptr);
    }
}

void BattleScene::drawScene(Battlefield& map) {
    drawFrame(map, FrameInput::fromApplication(), battleShell().sceneOptions());
}

void BattleScene::placeCamera(Battlefield& map) {
    Renderer3D* renderer = Renderer3D::instance();
    if (renderer == nullptr) {
        return;
    }
    // The camera's own state (blend, shake, lock) runs on only in frames.
    const float blend = map.levelBlend;
    // Both values are saved because updateCamera changes them: with shaking switched off it sets
    // the shake level to zero, which would end a running shake early.
    const float shake = map.shakeLevel;
    // updateCamera multiplies its transform into the current matrix without a push, so a matrix
    // left from an earlier frame has to be cleared first.
    renderer->loadIdentity();
    SceneOptions still = options_;
    still.bytes[SceneOptions::kCameraShake] = 0;
    FrameInput input = input_;
    input.framesPerSecond = 0.0f;
    // With no blend the camera stands at the current level's final values, and updateCamera does
    // not take a step of the level change.
    map.levelBlend = 0.0f;
    // The returned setting is dropped, so camera_ keeps what the last frame set up. The options
    // and input are those of the last drawFrame too.
    updateCamera(map, *renderer, Battle::instance(), still, input);
    map.levelBlend = blend;
    map.shakeLevel = shake;
}

void BattleScene::invalidateViewTiles(Battlefield& map) {
    ::invalidateViewTiles(map);
}

float BattleScene::viewScaleAt(float x, float y, float z) const {
    // Prefers the map of the last drawFrame and falls back to the current one before any frame has
    // run. The pointer is kept between frames, so that map must still exist when this is called.
    // Without a map the scale is 1.
    const Battlefield* map = map_ != nullptr ? map_ : mapServices().currentMap;
    return map != nullptr ? ::viewScaleAt(*map, input_.screenWidth, x, y, z) : 1.0f;
}

void BattleScene::drawFrame(Battlefield& map, const FrameInput& input, const SceneOptions& options) {
    // How many frames a machine draws is its own: what they draw at random (a figure's key frames among
    // them) never moves the game's sequence.
    const DrawingRandomScope drawingRandom;
    // The steps and the calls made between frames, placeCamera and viewScaleAt, read these copies,
    // so they are stored before any early return.
    input_ = input;
    options_ = options;
    map_ = &map;
    setThirdSquadMemberShown(options.showThirdSquadMember());
    Renderer3D* renderer = Renderer3D::instance();
    if (map.scene.sceneState < kSceneFull || renderer == nullptr) {
        sceneDrawn_ = false;
        if (map.scene.sceneState == kScenePlainView) {
            if (auto* view = static_cast<View*>(map.battleScreen.battleView)) {
                // The qualified name calls the base class's draw directly and bypasses any
                // override.
                view->View::draw();
            }
        }
        return;
    }
    sceneDrawn_ = true;
    Battle* battle = Battle::instance();
    if (renderer->picking()) {
        pickFrame(map, *renderer, battle);
    } else {
        normalFrame(map, *renderer, battle);
    }
}

void BattleScene::normalFrame(Battlefield& map, Renderer3D& renderer, Battle* battle) {
    // The camera comes first because it sets the view volume the block test uses, and it marks the
    // block codes stale when a level change or a followed unit moves the view.
    camera_ = updateCamera(map, renderer, battle, options_, input_);
    done(SceneStep::kCamera);
    updateBlocksInView(map, renderer);
    done(SceneStep::kBlocksInView);
    done(SceneStep::kSky);
    drawUnits(map, renderer, battle, options_, input_);
    done(SceneStep::kUnits);
    middleSteps(map, renderer, battle);
    // The names are written after the terrain and everything standing on it, so those do not paint
    // over them.
    drawLandmarks(map, renderer, battle);
    done(SceneStep::kLandmarkLabels);
    drawFlames(map, renderer, input_.framesPerSecond);
    done(SceneStep::kTileFlames);
    // The step is reported only when smoke is switched on, so a watcher must not count on seeing
    // it in every frame.
    if (options_.smokeGraphics() != kSmokeNone) {
        drawFireAndSmoke(map, renderer, battle, input_.frameMs, options_.smokeGraphics());
        done(SceneStep::kFireAndSmoke);
    }
    soundUpkeep(map);
    done(SceneStep::kSoundUpkeep);
}

void BattleScene::pickFrame(Battlefield& map, Renderer3D& renderer, Battle* battle) {
    // Picking needs the same camera and blocks as a normal frame, or a click would not match what
    // is on the screen. Labels, flames, smoke and sound upkeep are left out, so picking does not
    // advance the sound clock.
    camera_ = updateCamera(map, renderer, battle, options_, input_);
    done(SceneStep::kCamera);
    updateBlocksInView(map, renderer);
    done(SceneStep::kBlocksInView);
    drawUnits(map, renderer, battle, options_, input_);
    done(SceneStep::kUnits);
    // The mark between the units and the middle steps, and the one after those, keep what the
    // units drew apart from what the structures and ground drew.
    renderer.markPickObject();
    done(SceneStep::kPickMark);
    middleSteps(map, renderer, battle);
    renderer.markPickObject();
    done(SceneStep::kPickMark);
    done(SceneStep::kSky);
}

void BattleScene::middleSteps(Battlefield& map, Renderer3D& renderer, Battle* battle) {
    // Fences belong to the setup phase, and their step is reported only then. The victory flags'
    // step is reported even when no flag is drawn.
    if (battle != nullptr && battle->setupPhase != 0) {
        drawSetupZones(map, renderer, *battle, input_.screenWidth);
        done(SceneStep::kSetupZones);
    }
    // The editor and picking both rule the flags out here, so drawVictoryFlags does not check for
    // either itself.
    if (battle != nullptr && options_.showVictoryFlags() && !unitServices().editorOpen() && !renderer.picking()) {
        drawVictoryFlags(map, renderer, *battle, mapBattleServices().viewingSide());
    }
    done(SceneStep::kVictoryFlags);
    drawEffects(renderer, battle);
    done(SceneStep::kEffects);
    drawStructures(map, renderer, battle);
    done(SceneStep::kStructures);
    drawLinearObstacles(map, renderer);
    done(SceneStep::kLinearObstacles);
    // One view is made for both terrain passes, so they agree on what is in range and in how much
    // detail.
    const TerrainView view = terrainViewOf(map, input_.screenWidth, options_.horizon(), options_.treeDisplay());
    drawShadedTerrain(map, renderer, view);
    drawTerrainDetail(map, renderer, view, groundLookOf(battle));
    done(SceneStep::kTerrain);
    // Craters and scorch marks lie on the ground, so they follow the terrain passes.
    drawGroundMarks(map, renderer);
    done(SceneStep::kGroundMarks);
    done(SceneStep::kTrees);
    done(SceneStep::kPrecipitation);
}

void BattleScene::soundUpkeep(Battlefield& map) {
    soundUpkeepMs_ += input_.frameMs;
    // Finished sounds are removed every frame and before the placing below, so no position is
    // worked out for a sound that has ended.
    if (map.oneShotSounds != nullptr) {
        map.oneShotSounds->removeIf([](Streamable* s) { return static_cast<SoundEffect*>(s)->isFinished(); },
                                    true);
    }
    // Positions follow their units once a second, after more than a second has gathered.
    if (soundUpkeepMs_ <= kSoundPlacingMs) {
        return;
    }
    // Taking off one second instead of resetting keeps the remainder: 990 ms plus a 25 ms frame
    // gives 1015 and leaves 15. After one very long frame the surplus is worked off by one placing
    // in each following frame.
    soundUpkeepMs_ -= kSoundPlacingMs;
    if (map.oneShotSounds != nullptr) {
        map.oneShotSounds->forEach([](Streamable* s) { static_cast<SoundEffect*>(s)->trackPosition(); });
    }
    if (map.loopingSounds != nullptr) {
        map.loopingSounds->forEach([](Streamable* s) { static_cast<SoundEffect*>(s)->trackLoopPosition(); });
    }
}

void BattleScene::done(SceneStep step) {
    if (watch_ != nullptr) {
        watch_->stepDone(step);
    }
}

// --- The frame's passes --------------------------------------------------------------------------------

void invalidateViewTiles(Battlefield& map) {
    // This only sets a flag; the test itself waits for updateBlocksInView. Several calls before
    // that cost a single recomputation.
    map.scene.blocksInViewStale = 1;
}

void updateBlocksInView(Battlefield& map, Renderer3D& renderer) {
    (void)renderer;  // the boxes test against the installed drawing's view volume
    // With a resting camera the codes of an earlier frame still hold. Whatever moves the view must
    // therefore call invalidateViewTiles, or the passes would cull by the old view.
    if (map.scene.blocksInViewStale == 0) {
        return;
    }
    map.scene.blocksInViewStale = 0;
    Grid2D& blocks = map.scene.visibleBlocks;
    int32_t rows = 0, columns = 0;
    blocks.dimensions(rows, columns);
    Drawing3D* drawing = Drawing3D::current();
    for (int32_t gi = 0; gi < rows; gi += kBlocksPerGroup) {
        for (int32_t gj = 0; gj < columns; gj += kBlocksPerGroup) {
            // Groups at the far edges are cut to the grid: with 10 rows they cover rows 0-3, 4-7
            // and 8-9.
            const BlockGroup group{gi, gj, std::min(gi + kBlocksPerGroup, rows), std::min(gj + kBlocksPerGroup, columns)};
            updateBlockGroup(map, drawing, group);
        }
    }
}

void drawStructures(Battlefield& map, Renderer3D& renderer, Battle* battle) {
    PointerList* structures = map.live.structures.get();
    if (structures == nullptr) {
        return;
    }
    // Every structure gets its plain state, 0 when collapsed and 1 when standing, before any
    // infantry unit marks the buildings it occupies. All marking is done before the first
    // structure is drawn, so the result does not depend on the order of either list.
    structures->forEach([](Streamable* s) {
        auto* structure = static_cast<Structure*>(s);
        structure->drawState = structure->collapsed != 0 ? 0 : 1;
    });
    if (battle != nullptr) {
        for (int32_t i = 0; i < battle->units.count(); ++i) {
            Unit* unit = battle->units.get<Unit>(i);
            if (unit->category == kCategoryInfantry) {
                static_cast<InfantryUnit*>(unit)->markOccupiedBuildings();
            }
        }
    }
    structures->forEach([&](Streamable* s) { static_cast<Structure*>(s)->draw(renderer, map); });
}

void drawLinearObstacles(Battlefield& map, Renderer3D& renderer) {
    if (map.obstacles == nullptr) {
        return;
    }
    const ScenePictures& pictures = map.scene.pictures;
    const std::array<std::pair<const MapTexture*, int32_t>, 3> passes = {
        {{pictures.wallTexture, terrain::kWall},
         {pictures.hedgeTexture, terrain::kHedge},
         {pictures.bocageTexture, terrain::kBocage}}};
    // The list is walked once for each kind, so the texture is set three times in all and not once
    // per obstacle.
    for (const auto& pass : passes) {
        renderer.setTextureHandle(pass.first);
        const int32_t kind = pass.second;  // a named copy: clang's lambdas cannot capture a structured binding
        map.obstacles->forEach([&](Streamable* s) {
            const auto* obstacle = static_cast<const LinearObstacle*>(s);
            // The kind is compared first because that is cheap, and the block lookup then runs
            // just for the obstacles of this pass.
            if (obstacle->kind == kind && !inBlocksOutOfView(map, *obstacle)) {
                obstacle->draw(renderer, map, kind);
            }
        });
    }
}

void drawGroundMarks(Battlefield& map, Renderer3D& renderer) {
    const auto& textures = map.scene.pictures.markTextures;
    const auto drawMarks = [&](const MapObjectList* marks, const MapTexture* texture) {
        forEachMark(marks, [&](const GroundMark& mark) {
            // A mark with a half size of 10 m is looked up with a reach of 14.15 m, so a turned
            // one whose corner alone is in view is still drawn.
            if (map.areaViewCode(mark.x, mark.y, kMarkReach * mark.halfSize) != kBlockOutOfView) {
                mark.draw(renderer, map, texture);
            }
        });
    };
    // Scorch marks are drawn after craters, each list with its own texture.
    drawMarks(map.live.craters.get(), textures[0]);
    drawMarks(map.live.scorchMarks.get(), textures[1]);
}

void BattleScene::drawLandmarks(Battlefield& map, Renderer3D& renderer, const Battle* battle) const {
    auto* view = static_cast<View*>(map.battleScreen.battleView);
    // The labels need a view to measure and write text in, so a frame without a battle view has
    // none.
    if (!options_.showLandmarks() || view == nullptr) {
        return;
    }
    // Without a battle the default ground condition decides the label colour.
    const int32_t condition = battle != nullptr ? battle->groundCondition : kDefaultGroundCondition;
    const bool snow = condition >= 6 && condition <= 8;
    for (int32_t i = 0; i < map.landmarks.count(); ++i) {
        drawLandmarkLabel(map, renderer, *view, *map.landmarks.get<Landmark>(i), snow);
    }
}

void drawEffects(Renderer3D& renderer, Battle* battle) {
    // Effects are left out of picking, so a click goes to what lies behind them.
    if (!renderer.picking() && battle != nullptr) {
        battle->drawActiveEffects();
    }
}
