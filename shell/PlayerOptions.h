#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

/// One player's display and game options, one byte each: the battle screen, the scene and the computer
/// player read the bytes directly by index. The first 40 bytes are kept in the preferences file; the last
/// five are set afresh at every start.
struct PlayerOptions {
    enum Index : size_t {
        kSound = 0,  ///< 0 off, 1 on, 2 on with the battlefield's ambience
        kShowBases = 1,
        kTreeDisplay = 2,  ///< 0 none .. 3 full coverage
        kShowThirdSquadMember = 3,
        kUnitScale = 4,  ///< 0 realistic, 1-4 enlarged
        kHideRoofs = 5,
        kReserved = 6,         ///< 0 at every start
        kPathsAndTargets = 7,  ///< 0 off, 1 paths, 2 target lines, 3 both
        kCameraShake = 8,
        kHorizon = 9,           ///< 0 unlimited, 1-4 (value + 1) x 500 m
        kFogOfWar = 10,         ///< 0 none, 1 partial, 2 full
        kComputerSetup = 11,    ///< 1 the computer places its units freely
        kWeatherGraphics = 12,  ///< 0 none, 1 partial, 2 full
        kWarningLabels = 13,
        kDetailedArmorHits = 14,
        kSmokeGraphics = 15,  ///< 0 none, 1 fast, 2 high quality
        kShowLandmarks = 16,
        kOccupiedBuildingTransparency = 17,
        kGamma = 18,  ///< brightness 0 lowest .. 4 highest
        kIntroMovie = 19,
        kViewPointRotate = 20,
        kCameraDip = 40,  ///< signed, -10 to 2
        kZoom = 41,       ///< 1, 2, 4 or 8
        kShowVictoryFlags = 42,
        kShowExitZone = 43,
        kShowVehicles = 44,
    };
    static constexpr size_t kBytes = 45;
    /// The bytes kept between runs; 21-39 are kept as they come.
    static constexpr size_t kStoredBytes = 40;
    /// The options of a player without a preferences file.
    static constexpr std::array<uint8_t, kStoredBytes> kDefaults = {2, 0, 2, 1, 2, 0, 0, 0, 1, 0, 2,
                                                                    1, 1, 0, 1, 2, 1, 1, 2, 1, 0};
    static constexpr int8_t kLowestCameraDip = -10;
    static constexpr int8_t kHighestCameraDip = 2;

    /// The defaults, with the per-start values set.
    PlayerOptions();

    uint8_t& operator[](size_t index) { return bytes[index]; }
    uint8_t operator[](size_t index) const { return bytes[index]; }
    bool operator==(const PlayerOptions&) const = default;

    /// The values every start gives the bytes that are not kept: no dip, no zoom, flags, exit zone and
    /// vehicles shown, the reserved byte 0.
    void resetUnstored();
    /// Camera dip 0 and zoom 1 (a new battlefield, another viewpoint level).
    void resetZoomAndDip();
    /// Each kept byte outside the values its option has takes its default; the reserved bytes stay. The
    /// preferences file comes from outside, and readers index tables and divide by these bytes.
    void replaceOutOfRange();
    /// Whether the byte at the index holds one of its option's values (a reserved byte holds any).
    bool inRange(size_t index) const;
    int8_t cameraDip() const { return static_cast<int8_t>(bytes[kCameraDip]); }

    std::array<uint8_t, kBytes> bytes{};
};
static_assert(sizeof(PlayerOptions) == PlayerOptions::kBytes);
