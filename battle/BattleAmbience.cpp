// How the battlefield looks and sounds by its light and weather: the textures loaded under the light of
// the time of day, the looping ambient sound, and the units' loops stopped.
#include <array>

#include "battle/Battle.h"
#include "battle/BattleScreenHost.h"
#include "battle/BattleShell.h"
#include "battle/ReinforcementGroup.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

/// The light multipliers (r, g, b) by time of day: Day, Dawn/Dusk, Night.
constexpr std::array<std::array<float, 3>, 3> kLightByTimeOfDay{{
    {1.0f, 1.0f, 1.0f},
    {0.81f, 0.78f, 0.75f},
    {0.61f, 0.61f, 0.64f},
}};
/// The dialog pictures of the battle screen.
constexpr int32_t kFirstDialogPicture = 11250;
/// Past this reduction level no coarser textures are left to try.
constexpr int32_t kCoarsestTextureReduction = 8;
/// The sound option that plays every sound, and the ambient sound's priorities.
constexpr int32_t kEverySound = 2;
constexpr int32_t kLoudAmbientPriority = 2;
constexpr int32_t kQuietAmbientPriority = 1;

constexpr int32_t kSummer = 1;
constexpr int32_t kAutumn = 2;
constexpr int32_t kWinter = 3;
constexpr int32_t kDawnOrDusk = 1;
constexpr int32_t kNight = 2;
constexpr int32_t kOvercast = 1;
constexpr int32_t kRain = 2;
constexpr int32_t kFog = 3;
constexpr int32_t kThickFog = 4;
constexpr int32_t kSnow = 5;
/// Ground conditions 6-8 have snow lying.
constexpr int32_t kFirstSnowGround = 6;
constexpr int32_t kLastSnowGround = 8;

/// Ambient sounds: wind in snow, rain, still air, autumn wind, dawn birds, summer night, night, day.
constexpr int32_t kWindSound = 5000;
constexpr int32_t kRainSound = 5001;
constexpr int32_t kStillSound = 5002;
constexpr int32_t kAutumnWindSound = 5003;
constexpr int32_t kDawnSound = 5004;
constexpr int32_t kSummerNightSound = 5005;
constexpr int32_t kNightSound = 5006;
constexpr int32_t kDaySound = 5007;

}  // namespace

int32_t Battle::ambientSoundFor(int32_t season, int32_t timeOfDay, int32_t weather, bool snowOnGround,
                                bool& loud) {
    loud = false;
    if (weather == kSnow || weather == kRain) {
        loud = true;
        return weather == kSnow ? kWindSound : kRainSound;
    }
    if (weather == kFog || weather == kThickFog) {
        return kStillSound;
    }
    if (season == kWinter || snowOnGround) {
        loud = weather == kOvercast;
        return loud ? kWindSound : kStillSound;
    }
    if (season == kAutumn && weather == kOvercast) {
        return kAutumnWindSound;
    }
    if (timeOfDay == kDawnOrDusk) {
        return kDawnSound;
    }
    if (timeOfDay == kNight) {
        return season == kSummer ? kSummerNightSound : kNightSound;
    }
    return kDaySound;
}

void Battle::startAmbientSound() {
    if (!battleScreenOpen) {
        return;
    }
    BattleScreenHost& host = battleScreenHost();
    host.stopAmbientSound();
    if (battleShell().soundOption() != kEverySound) {
        return;
    }
    bool loud = false;
    const bool snowOnGround = groundCondition >= kFirstSnowGround && groundCondition <= kLastSnowGround;
    const int32_t sound = ambientSoundFor(season, timeOfDay, weather, snowOnGround, loud);
    host.startAmbientSound(sound, loud ? kLoudAmbientPriority : kQuietAmbientPriority);
}

void Battle::stopAllLoopSounds() {
    if (battlefield == nullptr) {
        return;
    }
    forEachUnit([this](Unit& unit) { battlefield->stopUnitLoopSounds(&unit); });
}

namespace {

/// Calls visit for every unit waiting in a reinforcement group of either side.
template <class Visit>
void forEachReinforcement(const BattleBase& battle, Visit visit) {
    for (const OrderedPointerList& groups : battle.reinforcements) {
        for (int32_t g = 0; g < groups.count(); ++g) {
            const OrderedPointerList& waiting = groups.get<ReinforcementGroup>(g)->units;
            for (int32_t i = 0; i < waiting.count(); ++i) {
                visit(*waiting.get<Unit>(i));
            }
        }
    }
}

}  // namespace

bool Battle::loadBattleTextures(bool reload) {
    BattleScreenHost& host = battleScreenHost();
    const size_t light = timeOfDay >= 0 && timeOfDay < static_cast<int32_t>(kLightByTimeOfDay.size())
                             ? static_cast<size_t>(timeOfDay)
                             : 0;
    host.setLightLevel(kLightByTimeOfDay[light]);
    for (;;) {
        for (size_t i = 0; i < dialogPictures.size(); ++i) {
            // A missing picture is an empty handle that shows nothing.
            dialogPictures[i].reset(host.loadPanelPicture(kFirstDialogPicture + static_cast<int32_t>(i)));
        }
        forEachUnit([](Unit& unit) { unit.prepare(); });
        forEachReinforcement(*this, [](Unit& unit) { unit.prepare(); });
        if (battlefield != nullptr) {
            battlefield->loadTextures(reload);
        }
        int32_t levelBefore = 0;
        if (!host.takeTextureShortage(levelBefore)) {
            break;
        }
        if (levelBefore > kCoarsestTextureReduction) {
            host.quit();
            return false;
        }
        releaseGraphics();
    }
    host.setLightLevel(kLightByTimeOfDay[0]);
    return true;
}

void Battle::releaseGraphics() {
    for (std::unique_ptr<Streamable>& picture : dialogPictures) {
        picture.reset();
    }
    if (battlefield != nullptr) {
        battlefield->releasePictures();
    }
    forEachUnit([](Unit& unit) { unit.releaseSideObjects(); });
    forEachReinforcement(*this, [](Unit& unit) { unit.releaseSideObjects(); });
}
