#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

/// The viewing player's display options that the battle scene reads at every frame: a copy of the game
/// shell's option bytes. The bytes come from the preferences file and the hand-over swap unchecked, and the
/// scene indexes tables with them, so every accessor answers its option's default for a byte outside the
/// option's values.
struct SceneOptions {
    /// Byte positions within the player's option block.
    enum Index : size_t {
        kShowBases = 1,
        kTreeDisplay = 2,
        kShowThirdSquadMember = 3,
        kUnitScale = 4,
        kHideRoofs = 5,
        kPathsAndTargets = 7,
        kCameraShake = 8,
        kHorizon = 9,
        kWeatherGraphics = 12,
        kWarningLabels = 13,
        kDetailedArmorHits = 14,
        kSmokeGraphics = 15,
        kShowLandmarks = 16,
        kOccupiedBuildingTransparency = 17,
        kCameraDip = 40,
        kZoom = 41,
        kShowVictoryFlags = 42,
        kShowExitZone = 43,
        kShowVehicles = 44,
    };
    static constexpr size_t kBytes = 45;

    /// Every option at the value a player without a preferences file has, at zoom 1 and no dip.
    SceneOptions();

    bool showBases() const { return flag(kShowBases); }
    /// 0 no trees .. 3 full coverage.
    int32_t treeDisplay() const { return ranged(kTreeDisplay, 3); }
    bool showThirdSquadMember() const { return flag(kShowThirdSquadMember); }
    /// 0 realistic, 1-4 enlarged: a row of the unit pass's size tables.
    int32_t unitScale() const { return ranged(kUnitScale, 4); }
    bool hideRoofs() const { return flag(kHideRoofs); }
    /// 0 off, 1 movement paths, 2 target lines, 3 both.
    int32_t pathsAndTargets() const { return ranged(kPathsAndTargets, 3); }
    bool cameraShake() const { return flag(kCameraShake); }
    /// 0 unlimited, 1-4 a horizon of (value + 1) x 500 m at the ground views.
    int32_t horizon() const { return ranged(kHorizon, 4); }
    /// 0 none, 1 partial, 2 full.
    int32_t weatherGraphics() const { return ranged(kWeatherGraphics, 2); }
    bool warningLabels() const { return flag(kWarningLabels); }
    bool detailedArmorHits() const { return flag(kDetailedArmorHits); }
    /// 0 none, 1 fast, 2 high quality.
    int32_t smokeGraphics() const { return ranged(kSmokeGraphics, 2); }
    bool showLandmarks() const { return flag(kShowLandmarks); }
    bool occupiedBuildingTransparency() const { return flag(kOccupiedBuildingTransparency); }
    /// -10 to 2: negative dips the ground views.
    int32_t cameraDip() const;
    /// 1, 2, 4 or 8.
    int32_t zoom() const;
    bool showVictoryFlags() const { return flag(kShowVictoryFlags); }
    bool showExitZone() const { return flag(kShowExitZone); }
    bool showVehicles() const { return flag(kShowVehicles); }

    std::array<uint8_t, kBytes> bytes{};

private:
    int32_t ranged(size_t index, int32_t highest) const;
    bool flag(size_t index) const { return ranged(index, 1) != 0; }
};
