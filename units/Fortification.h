#pragma once
#include <array>
#include <cstdint>

#include "units/Unit.h"

class Drawing3D;

/// Fortification kinds: obstacles, mine fields and map markers.
enum FortificationKind : int32_t {
    kFortRoadblock = 0,
    kFortWire = 1,
    kTargetReferencePoint = 2,
    kAmbushMarker = 3,
    kAntipersonnelMines = 4,
    kAntitankMines = 5,
    kDaisyChainMines = 6,
    kFirstMapMarker = 7,
    kLargeFlagMarker = 8,
    kSmallFlagMarker = 9,
    kReinforcementMarker = 10,
};

/// Whether the fortification kind is a mine field of any sort.
inline bool isMinefieldKind(int32_t kind) {
    return kind == kAntipersonnelMines || kind == kAntitankMines || kind == kDaisyChainMines;
}
/// Whether the unit is an ambush marker.
inline bool isAmbushMarker(const Unit& unit) {
    return unit.category == kCategoryFortification && unit.typeIndex == kAmbushMarker;
}

/// The largest half-length or half-width a kind has, metres.
inline constexpr float kLargestFortificationHalfExtent = 12.5f;
/// The eight points of a footprint (corners, side points, back and front mid-points).
inline constexpr int32_t kFootprintPoints = 8;

/// A fortification or map marker (category 2): its kind is its type index. It stands where it is placed,
/// is never hit, and acts as terrain (roadblocks, wire), sets itself off under units (mine fields) or steers
/// other units (markers).
class Fortification : public Unit {
public:
    Fortification();
    /// An ambush marker leaves no unit of the battle pointing at it.
    ~Fortification() override;

    /// Places a fortification of the kind for a nationality's side, with its footprint and box.
    void init(int32_t kind, int32_t nationalityOfSide, float newX, float newY, float newHeading);
    int32_t markerType() const { return typeIndex; }

    /// The footprint's eight points at the heading: offsets from the centre, or map points with `world`.
    void footprintPoints(std::array<float, kFootprintPoints>& px, std::array<float, kFootprintPoints>& py,
                         bool world) const;
    /// A mine field's chance of going off under the unit this check (before the draw); 0 for a unit it
    /// ignores.
    float mineChance(Unit& unit);
    /// Offers the mine field to the unit: it may go off under it.
    void checkMineContact(Unit& unit);

    // --- Records -----------------------------------------------------------------------------------

    /// The unit part, then the half-length and half-width in centimetres; a half-extent of 0 or less or
    /// above the largest kind's marks the stream bad. The box is rebuilt as `init` builds it.
    void read(FileStream& stream) override;
    void write(FileStream& stream) const override;

    // --- Overrides -----------------------------------------------------------------------------------

    /// Loads the kind's picture into the unit's texture table (roadblocks and flag markers load none).
    void prepare() override;
    /// Roadblocks and wire become terrain.
    void setupFinished() override;
    /// Target reference points and the editor's markers may stand anywhere; the others in setup zones.
    bool isValidPosition(float px, float py) override;
    float targetValue(Unit* viewer) override;
    bool canMove() override;
    void beginActionPhase() override;
    bool remainsWhenOut() override;
    /// Roadblocks and wire only.
    bool isPhysical() override;
    /// Whether the footprint at the point stands on ground the kind may be placed on.
    bool isValidSpot(float px, float py, bool fireCheck) override;
    /// In the editor, or in the setup phase when the unit rule allows.
    bool canTakeOrders() override;
    void recoverMorale() override;
    void takeHit(float value, float extra, Projectile* shell) override;
    void contactLabel(PString& text, int32_t view) override;
    /// Mine contact, the ambush, spotting and the snapshot; none of the unit's own per-tick work.
    void tick() override;
    /// An ambush marker springs when an enemy comes within 30 m.
    void combatUpdate() override;
    bool canHide() override;
    /// The decal, sign board or ridge of the kind, in the frame the scene set at its centre.
    void draw(bool clip, float size) override;
    /// The kind's fixed price.
    float pointValue(int32_t purpose, int32_t flag) override;
    /// Roadblocks, wire and daisy chains may be spotted by an enemy in range with a line of fire.
    void updateSpotting() override;
    void drawScale(float& scale, float distance, float exponent, float factor) override;

    float halfLength = 10.0f;       ///< metres along the heading
    float halfWidth = 10.0f;        ///< metres across it
    uint8_t revealedThisPhase = 0;  ///< a hidden mine field went off in this action phase; not saved
    /// A reinforcement marker's: -1 - the index of its group in its side's list; not saved.
    int32_t markerNumber = 0;

private:
    /// The box: both sides 1.8 x the larger extent, 2.8 m high (25 m for the editor's markers).
    void fitBox();
    /// Whether an enemy unit may spot the fortification from within the range.
    bool canSpotFortification(Unit& spotter, float range);
    /// The field goes off under the unit.
    void setOff(Unit& unit);
    /// Entry k of the unit's texture table (its picture slots in order); null outside them.
    Streamable** textureSlot(int32_t k);
    /// What entry k holds; null when empty or outside the table.
    const Streamable* textureAt(int32_t k);
    /// The marker's flat decal square.
    void drawDecal(Drawing3D& drawing, const Battlefield& map);
    /// A sign board on a post, facing the camera from near viewpoints, lying flat from far ones.
    void drawBoard(Drawing3D& drawing, const Battlefield& map, bool mineSign);
    /// The ridge over the footprint.
    void drawRidge(Drawing3D& drawing, Battlefield& map);
};
