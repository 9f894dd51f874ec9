#pragma once
#include <array>
#include <cstdint>

class Battle;
class Battlefield;
class Drawing3D;
class Landmark;
class View;
class VictoryFlag;

// What the scene lays over the map: the setup zones' fences, the victory flags in their cloth and the
// landmarks' names.

/// The fence colour of a zone byte on normal ground or snow; a byte the table has no row for (the
/// contested 99 among them) is orange.
std::array<float, 3> zoneColour(int32_t zone, bool snow);

/// Whether the viewer sees the zone: the editor all, the Axis (0) those above 3, the Allies (1) 1-3.
bool zoneShown(int32_t zone, int32_t viewingSide, bool editorOpen);

/// The fences 2 m inside each zone's border that the viewer sees, for the tiles in view; nothing while
/// picking. `screenWidth` sizes the fences' caps from the ground views.
void drawSetupZones(Battlefield& map, Drawing3D& drawing, const Battle& battle, int32_t screenWidth);

/// One fence from point to point over the ground, 0.8 m high, with a cap along its top.
void drawZoneFence(const Battlefield& map, Drawing3D& drawing, bool cap, float x1, float y1, float x2, float y2);

/// The cloth a flag shows to the viewer: a nation texture index 0-5, 6 neutral or 7 not the active flag.
int32_t flagCloth(const VictoryFlag& flag, int32_t viewingSide, int32_t defender, bool battleOver);

/// One flag; `inEditor` stands it in the frame already placed at an editor marker.
void drawVictoryFlag(const Battlefield& map, Drawing3D& drawing, const VictoryFlag& flag, int32_t viewingSide,
                     int32_t defender, bool battleOver, bool inEditor);

/// Every flag of the battle in list order (the option on, the editor closed).
void drawVictoryFlags(const Battlefield& map, Drawing3D& drawing, const Battle& battle, int32_t viewingSide);

/// A landmark's name over its tile centre, kept inside the view; none when its point is off the view.
void drawLandmarkLabel(const Battlefield& map, Drawing3D& drawing, View& view, const Landmark& landmark, bool snow);
