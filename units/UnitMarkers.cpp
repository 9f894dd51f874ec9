// What the battle frame draws for a unit besides its figure: the coloured base under it (its setup zone in
// the setup phase, else its nationality), the sign standing where a lost enemy was last seen, and a
// vehicle's armour-hit label.

#include <algorithm>
#include <array>

#include "app/toolkit/Drawing3D.h"
#include "app/toolkit/PString.h"
#include "map/Battlefield.h"
#include "map/TerrainKind.h"
#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/UnitTypes.h"
#include "units/Vehicle.h"

namespace {

struct Colour {
    float r;
    float g;
    float b;
};

// The zone whose colour still shows while the editor is open; units of the other zones are painted
// by nationality there.
constexpr int32_t kFixedZone = 7;
constexpr int32_t kLastViewpointLevel = 7;
constexpr int32_t kFarViewpoint = 4;
constexpr float kStoreyMetres = 6.0f;
constexpr int32_t kHitLabelColour = 3;

/// Setup zones 0-7; zone 0 (any zone) is grey.
constexpr std::array<Colour, 8> kZoneColours{{{0.47f, 0.47f, 0.47f},
                                              {1.0f, 0.0f, 0.0f},
                                              {1.0f, 1.0f, 1.0f},
                                              {0.0f, 0.0f, 1.0f},
                                              {0.0f, 1.0f, 0.0f},
                                              {0.0f, 0.0f, 0.0f},
                                              {1.0f, 0.99f, 0.08f},
                                              {1.0f, 0.45f, 0.0f}}};
/// Nationalities 0-5.
constexpr std::array<Colour, 6> kNationColours{{{0.4f, 0.4f, 0.45f},
                                                {0.31f, 0.8f, 0.14f},
                                                {0.52f, 0.25f, 0.17f},
                                                {0.62f, 0.3f, 0.24f},
                                                {0.72f, 0.25f, 0.17f},
                                                {0.31f, 0.45f, 0.5f}}};
/// The base's half-size in metres by viewpoint level: a close camera sees it small.
constexpr std::array<float, 8> kBaseHalfSizes{1.5f, 1.75f, 2.5f, 3.1f, 2.75f, 3.3f, 5.0f, 8.0f};

// An index outside the table takes entry 0, so a zone of -1 or 8 comes out grey and the lookup
// never reads past the array.
template <size_t N>
Colour colourOf(const std::array<Colour, N>& table, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < N ? table[static_cast<size_t>(index)] : table[0];
}

/// The viewing side's viewpoint level, 0-7 (an unset level counts as the farthest).
int32_t viewpointLevelOf(const Battlefield& map) {
    return std::clamp(map.viewpointLevel(), 0, kLastViewpointLevel);
}

/// The unit kind's factor on the base size at knowledge level a.
float kindFactor(Unit& unit, int32_t a) {
    // Vehicles ignore the knowledge level passed in. A type without a row counts as silhouette
    // 1.0, so at viewpoint level 2 its base has a half-size of 2.5 * 2.0 = 5 m.
    if (unit.category == kCategoryVehicle) {
        auto& vehicle = static_cast<Vehicle&>(unit);
        const VehicleType* seen = vehicleType(vehicle.typeAsSeen(2));
        const float silhouette = seen != nullptr ? seen->silhouette : 1.0f;
        return silhouette * (vehicle.isPillbox() ? 2.6f : 2.0f);
    }
    if (unit.category == kCategoryInfantry) {
        auto& infantry = static_cast<InfantryUnit&>(unit);
        const InfantryType* row = infantry.type();
        const bool team = row != nullptr && row->squad == 0;
        // Up to level 2 all infantry gets the small base. At level 3 a headquarters team already
        // keeps the full size, at level 4 it shrinks like any other team, and above that nothing
        // shrinks.
        if (a <= 2 || (a == 3 && team && !infantry.isHeadquarters(nullptr)) || (a == 4 && team)) {
            return 0.65f;
        }
    }
    return 1.0f;
}

}  // namespace

// The base is centred on px, py, not on the unit's own position. Nothing is drawn for an inactive
// unit, or while there is no drawing or no map.
void Unit::drawBaseMarker(int32_t level, uint8_t flag, float px, float py) {
    (void)flag;
    Drawing3D* drawing = Drawing3D::current();
    UnitServices& services = unitServices();
    const Battlefield* map = services.battlefield();
    if (active == 0 || drawing == nullptr || map == nullptr) {
        return;
    }
    const bool setup = services.inSetupPhase();
    // With bases switched off and the setup over, only a picking pass still draws them, and only
    // for units known at level 2 or better.
    if (!services.showBases() && !setup && !(drawing->picking() && knowledgeLevel(false) >= 2)) {
        return;
    }
    Colour colour{};
    if (setup && (!services.editorOpen() || setupZone == kFixedZone)) {
        colour = colourOf(kZoneColours, setupZone);
    } else {
        // At level 0 or 1 the colour comes from the side alone, so it does not show a unit whose
        // nationality differs from that of its side.
        colour = colourOf(kNationColours, level <= 1 ? services.nationalityOfSide(sideByte) : nationality());
    }
    drawing->setColour(colour.r, colour.g, colour.b);

    const int32_t viewpoint = viewpointLevelOf(*map);
    const float h = kBaseHalfSizes[static_cast<size_t>(viewpoint)] * kindFactor(*this, level);
    const int32_t t = terrainUnder(nullptr);
    // On terrain kinds 1 to 30 the lift follows the surface. Elsewhere it grows by 0.05 per
    // viewpoint level, from nothing at level 0 to 0.35 at level 7.
    float lift = t >= 1 && t <= 30 ? map->surfaceLiftAt(px, py) * 1.5f : static_cast<float>(viewpoint) * 0.05f;
    // An upper floor raises the base by 6 m a level, but only inside a structure and only when the
    // unit is known at level 2 or better.
    if (verticalLevel != 0.0f && level >= 2 && terrain::isStructureKind(t)) {
        lift += verticalLevel * kStoreyMetres;
    }
    // A fan of four triangles: the centre, the four corners, and the first corner again to close
    // the square.
    const std::array<std::array<float, 2>, 6> corners{
        {{px, py}, {px - h, py + h}, {px + h, py + h}, {px + h, py - h}, {px - h, py - h}, {px - h, py + h}}};
    std::array<float, 18> points{};
    for (size_t i = 0; i < corners.size(); ++i) {
        points[3 * i] = corners[i][0];
        points[3 * i + 1] = corners[i][1];
        // Each point takes the ground height at its own spot, so the base bends with a slope
        // instead of cutting into it.
        points[3 * i + 2] = map->groundElevationAt(corners[i][0], corners[i][1]) + lift;
    }
    drawing->drawFan(true, 4, points.data());
}

void Unit::drawLastSeenMarker() {
    Drawing3D* drawing = Drawing3D::current();
    const Battlefield* map = unitServices().battlefield();
    if (drawing == nullptr || map == nullptr) {
        return;
    }
    // The sign is a single flat quad; with culling on it would vanish when seen from behind.
    // Culling is switched on again before leaving, as later drawing shares this state.
    drawing->setBackFaceCulling(false);
    const auto& nations = map->scene.pictures.nationPictures;
    const int32_t nation = nationality();
    // A nationality without a picture gets a null handle instead of an index past the end of the
    // list.
    drawing->setTextureHandle(nation >= 0 && static_cast<size_t>(nation) < nations.size()
                                  ? nations[static_cast<size_t>(nation)]
                                  : nullptr);
    // Half the sign's width: 1.15 for a vehicle, which becomes 0.9775 from viewpoint level 4 on.
    float b = category == kCategoryVehicle ? 1.15f : 0.7f;
    if (viewpointLevelOf(*map) >= kFarViewpoint) {
        b *= 0.85f;
    }
    // The quad stands upright on the local origin, from -b to b across and from 0 to 2b in height,
    // so the position must already be in the current transform.
    drawing->drawTexturedQuad(-b, 0.0f, 0.0f, 0.0f, 0.0f, -b, 0.0f, 2.0f * b, 0.0f, 1.0f, b, 0.0f, 2.0f * b, 1.0f,
                              1.0f, b, 0.0f, 0.0f, 1.0f, 0.0f);
    drawing->setBackFaceCulling(true);
}

void Vehicle::drawArmorHitLabel() {
    Battlefield* map = unitServices().battlefield();
    PString255 line1;
    PString255 line2;
    if (map == nullptr || !armorHitLabel(line1, line2)) {
        return;
    }
    // From viewpoint level 4 on the label is shifted by 5 along both x and y; its height stays 2
    // above the unit's centre.
    const float lift = viewpointLevelOf(*map) >= kFarViewpoint ? 5.0f : 0.0f;
    map->drawFloatingText(line1, kHitLabelColour, line2, kHitLabelColour, x + lift, y + lift, centreHeight() + 2.0f);
}
