#pragma once
#include <cstdint>

class Battlefield;
class Unit;
struct RoutePath;

/// Whether the unit is infantry of a squad type (not a team or headquarters).
bool isSquad(const Unit& unit);
/// The unit's role when the computer deploys: 0 placed where it stands, 1 defending mortar, 2 close-assault
/// infantry, 3 other infantry, 4 spotters and armed vehicles.
int32_t aiRole(Unit& unit, bool computerIsAttacker);
/// The withdrawal of a spent (forced clear) or stray (forced) unit: infantry without orders that is not
/// broken and can move withdraws to safety, unless it is not forced and stands concealed. A surrendered
/// unit withdraws as one of the other side.
void considerWithdrawal(Unit& unit, bool forced);
/// Whether every point of the straight leg, one every 20 m at most and both ends included, lies in cover.
bool legHasCover(const Battlefield& map, float x1, float y1, float x2, float y2);
/// The length of the straight legs from the point through the route's points; 0 for an empty route.
float routeLength(float x, float y, const RoutePath& route);
/// The computer's move to the point: the full route as the unit's waypoints (nothing without one), the move
/// kind by kind and danger (tactical lets a vehicle choose it and its facing), covered legs walked with
/// care, a final turn of armour to its target, a fast unit's path spread (spread), and the command delay.
/// closeFlag, when given, tells whether a team leaves cover within the first 60 m.
void orderComputerMove(Unit& unit, float x, float y, bool tactical, bool spread, bool* closeFlag);
