#pragma once
#include <cstdint>

#include "app/toolkit/FunctionRef.h"

// Battle-wide questions that the vehicles ask of the battle's unit list and settings. They are answered
// here over the installed battle services until the battle itself takes them over.

class Unit;
class Vehicle;

/// How much the battle's ground condition slows a vehicle: 0.01-1.0 for a ground-pressure term and a band
/// adjustment by terrain (-99 switches the factor off but on Deep Snow).
float groundConditionFactor(float pressureTerm, int32_t bandAdjustment);

/// The vehicle of the battle's list within 3 m of the mover whose collision with it (`collisionWith`) is the
/// worst above `outcome`; `outcome` is raised to it. Null, with `outcome` unchanged, when there is none.
/// While the mover re-plans its step, vehicles with orders of their own are left out.
Vehicle* findBlockingVehicle(int32_t& outcome, const Vehicle& mover);

/// Whether an active unit of the side number (2: any side), other than `excluded`, stands closer than the
/// radius to the ground at the point.
bool anyUnitWithin(float px, float py, int32_t side, float radius, const Unit* excluded);

/// The first unit of the battle's list, in list order, for which the test holds; null when none does.
Unit* firstUnitWhere(FunctionRef<bool(Unit&)> test);
