#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "app/toolkit/Streamable.h"

class Battlefield;
class Drawing3D;
class FileStream;
class MapObjectList;

/// A crater or scorch mark on the ground: the square of side 2 x halfSize centred on (x, y), turned by
/// heading and laid on the terrain. A crater made in the setup phase is a foxhole that the other side does
/// not see until it is revealed.
class GroundMark : public Streamable {
public:
    /// Bytes of the stream form.
    static constexpr int32_t kStreamBytes = 15;
    /// Half the side of the largest mark a map takes, far beyond what any blast leaves.
    static constexpr float kMostHalfSize = 50.0f;

    /// Marks come from a store of freed ones, which a minute stocks before it starts, so that the blasts of
    /// the minute and the snapshots of the marks take nothing from the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
    /// Keeps at least `count` freed marks ready.
    static void stockFreed(int32_t count);

    /// A new mark of side `size` at (x, y), made now: in the setup phase it is hidden from the attacker's
    /// enemy, otherwise everyone knows it. Takes its heights from the map.
    void init(const Battlefield& map, float atX, float atY, float size, bool isCrater, float turn,
              float newLift);
    /// Corner and centre heights from the ground under the turned square, and the flat and rough flags.
    void updateHeights(const Battlefield& map);
    GroundMark* clone() const override { return new GroundMark(*this); }
    /// The 15-byte stream form.
    void write(FileStream& stream) const override;
    /// The 15-byte stream form; a position that is not a finite number or a size outside 0 to
    /// kMostHalfSize marks the stream bad. The heights come from the map that `mapServices().currentMap`
    /// names, when one is installed.
    void read(FileStream& stream) override;
    /// The per-turn test of a hidden mark: revealed at once without fog of war, else when a unit of the
    /// other side is near enough to see it and has a line of fire to it.
    void tryReveal(const Battlefield& map);
    /// Reveals the mark and records it for the playback four ticks ahead.
    void reveal();
    /// Whether the mark's square covers the point (its sides as if unturned, edges included).
    bool covers(float atX, float atY) const {
        return std::fabs(x - atX) <= halfSize && std::fabs(y - atY) <= halfSize;
    }
    /// Whether the viewing side may see the mark: not a setup-phase mark hidden from it.
    bool shownTo(uint8_t viewerSideByte) const;
    /// Draws the mark on the ground with the texture bound (crater or scorch, as the scene chooses).
    void draw(Drawing3D& drawing, const Battlefield& map, const Streamable* texture) const;

    float x = 0.0f;                        ///< centre, metres
    float y = 0.0f;                        ///< centre, metres
    float centreHeight = 0.0f;             ///< ground elevation at the centre + lift
    std::array<float, 4> cornerHeights{};  ///< ground elevation at each corner + lift
    float halfSize = 0.0f;                 ///< metres from the centre to each side of the square
    float heading = 0.0f;                  ///< degrees
    float lift = 0.0f;                     ///< metres above the ground
    uint8_t crater = 0;                    ///< a crater (kept in the crater list) rather than a scorch mark
    uint8_t flat = 0;                      ///< every corner lies within 0.01 m of the centre height
    uint8_t rough = 0;        ///< the centre or a corner lies on a kind other than open ground or crater
    uint8_t madeInSetup = 0;  ///< made in the setup phase: shown as a foxhole
    uint8_t revealed = 0;     ///< the enemy knows of it
    uint8_t ownerSide = 0;    ///< side byte of the side that knows a setup-phase mark from the start

private:
    /// The ground plan of corner k of the turned square.
    void cornerAt(int32_t k, float& cornerX, float& cornerY) const;
};

/// The first mark of the list, in list order, whose square covers the point; null when none (or no list).
/// While a `HiddenMarkFilter` lives, setup-phase marks that its viewing side may not see are passed over.
GroundMark* findGroundMarkAt(const MapObjectList* marks, float x, float y);

/// While one lives, the terrain queries see the ground as the viewing side knows it: `findGroundMarkAt`
/// passes over the setup-phase marks that side has not found (the battle screen's target-line text).
/// Each guard puts back the filter it found, so guards nest.
class HiddenMarkFilter {
public:
    explicit HiddenMarkFilter(int32_t viewingSide);
    ~HiddenMarkFilter();
    HiddenMarkFilter(const HiddenMarkFilter&) = delete;
    HiddenMarkFilter& operator=(const HiddenMarkFilter&) = delete;

    /// Whether a filter is in force.
    static bool active();

private:
    bool previousOn_;
    uint8_t previousViewerSideByte_;
};

/// Side numbers (0 Axis, 1 Allies) and side bytes run opposite ways: side 0 has side byte 1.
constexpr uint8_t sideByteOfSide(int32_t side) {
    return side == 0 ? 1 : 0;
}
