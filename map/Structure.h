#pragma once
#include <array>
#include <cstdint>

#include "app/toolkit/Streamable.h"
#include "map/MapGeometry.h"
#include "map/MapServices.h"

class Battlefield;
class FileStream;
class Drawing3D;

/// One building or bridge standing on a 20 m tile: its footprint in the terrain cells, its kind, the
/// damage it has taken, whether it has fallen, and the pictures it is drawn with.
/// How the scene's frame shows a structure: empty, or occupied on the ground floor (or fallen), or occupied
/// only on the upper floor.
enum StructureDrawState : uint8_t { kOccupiedBelow = 0, kStandingEmpty = 1, kOccupiedAbove = 2 };

class Structure : public Streamable {
public:
    // Structure kinds beyond the terrain kinds their cells take.
    static constexpr int32_t kWoodBridge = 36;
    static constexpr int32_t kStoneBridge = 37;
    static constexpr int32_t kTallStoneBridge = 38;
    static constexpr int32_t kTallLandBridge = 39;
    static constexpr int32_t kWoodSpan = 40;
    static constexpr int32_t kStoneSpan = 41;
    static constexpr int32_t kTallSpan = 42;
    static constexpr int32_t kWreckedWoodBridge = 43;
    static constexpr int32_t kWreckedStoneBridge = 44;
    static constexpr int32_t kChurch = 46;

    static constexpr int32_t kPictureSlots = 5;
    /// Bytes of the state record that `write` produces.
    static constexpr int32_t kStateRecordBytes = 8;

    Structure() = default;
    Structure(const Structure&) = delete;
    Structure& operator=(const Structure&) = delete;
    ~Structure() override;

    /// Sets up a standing, undamaged structure without pictures; its tile is the one under the midpoint of
    /// footprint corners 0 and 2.
    void init(int32_t kind, float height, uint8_t orientation, const std::array<GroundPoint, 4>& corners);
    /// With pickNew draws a new variant and roof; always takes fresh handles on its five pictures.
    void chooseVariant(bool pickNew);
    /// Destroys the picture handles.
    void releaseTextures();
    /// A copy with handles of its own on the same pictures.
    Structure* clone() const override;
    /// The 8-byte state record: tile, damage, join and collapse flags.
    void write(FileStream& stream) const override;
    /// A saved state: damage and joins; with apply a fallen state collapses it on the map, a standing one
    /// with a join cleared stamps it again. Without apply it is only marked.
    void setState(Battlefield& map, bool apply, bool fallen, float newDamage, bool alongY, bool alongX);

    /// Whether a point lies in the structure; widen lets a point just past the edge of a whole-tile
    /// building belong to it.
    bool contains(const Battlefield& map, float x, float y, bool widen) const;
    /// A box {x0, y0, x1, y1} in metres outside which `contains` is false, widened or not.
    std::array<float, 4> reachBox() const;
    /// Moves a point up to 1.3 m toward the centre of the structure's tile in each axis.
    void nudgeTowardCentre(float& x, float& y) const;
    /// Adds between half and all of the amount; true when the structure fell now.
    bool takeDamage(Battlefield& map, float amount);
    /// The damage of a blast at (x, y); a fall is recorded for the playback.
    void blast(Battlefield& map, float strength, float x, float y);
    /// Brings the structure down: rubble or a wrecked bridge in its cells, units inside hurt when asked, a
    /// dust cloud from dustTick when asked.
    void collapse(Battlefield& map, bool hurtOccupants, bool makeDust, int32_t dustTick);
    /// Writes the structure's kind (rubble once fallen) into its cells.
    void stampFootprint(Battlefield& map) const;
    /// Closes the gaps toward neighbouring tall heavy buildings in +x and +y with solid joins.
    void stampJoins(Battlefield& map) const;

    // --- Drawing ---------------------------------------------------------------------------------------

    /// Draws the structure in its state through the 3-D drawing, inside the scene's frame or its pick pass;
    /// notes a standing structure under the pick point with the map.
    void draw(Drawing3D& drawing, Battlefield& map);

    /// Damage above which the structure falls.
    float collapseThreshold() const;
    bool isBridge() const;
    /// Centre of the structure's tile, metres.
    GroundPoint tileCentre() const;
    /// The picture number in a slot as chooseVariant takes it (0 for an empty slot).
    int32_t pictureNumber(int32_t slot, bool snow) const;

    int32_t tileX = 0;
    int32_t tileY = 0;
    float damage = 0.0f;
    uint8_t orientation = 0;  ///< which footprint orientation the build used; kept and copied only
    std::array<GroundPoint, 4> footprint{};  ///< corners in drawing order, metres
    int32_t kind = 0;                        ///< 31-46
    uint8_t tall = 0;
    uint8_t drawState = 1;  ///< a `StructureDrawState`, rebuilt by the scene every frame
    uint8_t collapsed = 0;
    uint8_t joinAlongY = 1;  ///< may join the tall building in +y
    uint8_t joinAlongX = 1;  ///< may join the tall building in +x
    int32_t variant = 0;
    int16_t roofPicture = 0;
    float baseHeight = 0.0f;  ///< metres, the height given at construction less 0.05
    std::array<MapTexture*, kPictureSlots> pictures{};  ///< owned texture handles: walls 1-3, roof, extra

private:
    struct DrawSettings;
    /// Copies every field but the picture handles.
    void copyStateTo(Structure& other) const;
    // The shapes, drawn from the base height up.
    void drawBridge(Drawing3D& drawing, const DrawSettings& settings) const;
    void drawBuilding(Drawing3D& drawing, const DrawSettings& settings) const;
    void drawTallBuilding(Drawing3D& drawing, const DrawSettings& settings) const;
    void drawChurch(Drawing3D& drawing, const DrawSettings& settings) const;
    void drawRubble(Drawing3D& drawing, Battlefield& map, bool clip) const;
    /// The four outer walls up to top, the gable sides' pictures up to v vGableSides, the others' up to
    /// vOtherSides.
    void drawWalls(Drawing3D& drawing, float top, float vGableSides, float vOtherSides) const;
    /// Gables over P2P3 and P0P1 when asked, and the two roof planes from the eaves to the ridge; bothFaces
    /// turns the back-face test off for the planes.
    void drawGableRoof(Drawing3D& drawing, const DrawSettings& settings, bool gables, bool bothFaces,
                       float eave, float ridge) const;
    /// Binds the picture of a slot (0-4) for what is drawn next.
    void bindPicture(Drawing3D& drawing, int32_t slot) const;
};
