// A unit takes over another's state: the squad split makes its second half so, and the computer player
// its stationary copy of a unit.

#include "units/InfantryUnit.h"
#include "units/Unit.h"
#include "units/Vehicle.h"

// Overwrites this unit's state field by field with plain assignments, so a pointer taken over
// leads both units to the same object. Nothing is reset or halved: whatever should differ between
// the two has to be set after the call. copyInfantryFrom and copyVehicleFrom run this first and
// then add their own class's fields; called alone on such a unit, it leaves those fields as they
// were.
void Unit::copyFrom(const Unit& other) {
    if (&other == this) {
        return;
    }
    centreX = other.centreX;
    centreY = other.centreY;
    centreZ = other.centreZ;
    halfX = other.halfX;
    halfY = other.halfY;
    halfZ = other.halfZ;
    activity = other.activity;
    activityBySide = other.activityBySide;
    // expendRound clears target, targetFlag and areaFire together when a spotter uses up a kind of
    // round, so all three have to be carried over for the copy to agree with itself.
    target = other.target;
    previousTarget = other.previousTarget;
    orderedTarget = other.orderedTarget;
    x = other.x;
    y = other.y;
    heading = other.heading;
    gunElevation = other.gunElevation;
    gunElevationGoal = other.gunElevationGoal;
    scheduledActionTick = other.scheduledActionTick;
    verticalLevel = other.verticalLevel;
    casualties = other.casualties;
    startCasualties = other.startCasualties;
    suppression = other.suppression;
    active = other.active;
    immobilized = other.immobilized;
    abandoned = other.abandoned;
    snapshotDue = other.snapshotDue;
    areaFire = other.areaFire;
    previousAreaFire = other.previousAreaFire;
    areaFireOrdered = other.areaFireOrdered;
    previousAreaFireOrdered = other.previousAreaFireOrdered;
    targetFlag = other.targetFlag;
    keepInactiveTarget = other.keepInactiveTarget;
    hiding = other.hiding;
    hidingAtPhaseStart = other.hidingAtPhaseStart;
    ambushMode = other.ambushMode;
    exitAllowed = other.exitAllowed;
    costModifier = other.costModifier;
    // The full counts are taken, not a share: a unit with 12 HE leaves both holding 12, and the
    // receiver's own rounds are lost.
    rounds = other.rounds;
    tickCount = other.tickCount;
    pauseSteps = other.pauseSteps;
    commandDelay = other.commandDelay;
    retargetCounter = other.retargetCounter;
    spottedLevel = other.spottedLevel;
    contactLost = other.contactLost;
    contactMasked = other.contactMasked;
    lastSeenX = other.lastSeenX;
    lastSeenY = other.lastSeenY;
    contactOffsetX = other.contactOffsetX;
    contactOffsetY = other.contactOffsetY;
    recentFiring = other.recentFiring;
    lastMovedTick = other.lastMovedTick;
    setupZone = other.setupZone;
    nameIndex = other.nameIndex;
    incomingFire = other.incomingFire;
    outOfPlay = other.outOfPlay;
    keepTimersOnInit = other.keepTimersOnInit;
    withdrawing = other.withdrawing;
    resolve = other.resolve;
    fatigueValue = other.fatigueValue;
    timeToNextShot = other.timeToNextShot;
    experience = other.experience;
    kills = other.kills;  // the entries are copied, never shared
    // Other code casts on this value, as chooseAmmunition does to Vehicle, so the receiver must be
    // an object of the same class as the source; a vehicle's category in an infantry object would
    // make that cast invalid.
    category = other.category;
    figureVariants = other.figureVariants;
    country = other.country;
    fatigue = other.fatigue;
    ammoInUse = other.ammoInUse;
    sideByte = other.sideByte;
    hasMoved = other.hasMoved;
    rerouteAttemptsLeft = other.rerouteAttemptsLeft;
    lastRerouteTick = other.lastRerouteTick;
    targetStage = other.targetStage;
    areaX = other.areaX;
    areaY = other.areaY;
    previousAreaX = other.previousAreaX;
    previousAreaY = other.previousAreaY;
    // The count bounds loops over waypoints, such as the one in dropUpperFloorWaypointsIn, so it
    // must travel with the array it describes.
    waypointCount = other.waypointCount;
    waypoints = other.waypoints;
    turnStartWaypoints = other.turnStartWaypoints;
    // The category copied above decides which type table this indexes, so the two have to come
    // from the same unit.
    typeIndex = other.typeIndex;
    figureState = other.figureState;
    designation = other.designation;
    speed = other.speed;
    turnRate = other.turnRate;
    shotTimer = other.shotTimer;
    readiness = other.readiness;
    spottingCountdown = other.spottingCountdown;
    threatCountdown = other.threatCountdown;
    movedSinceShot = other.movedSinceShot;
    secondaryWeaponsOnly = other.secondaryWeaponsOnly;
    spotChanged = other.spotChanged;
    spottingCycle = other.spottingCycle;
    notReady = other.notReady;
    lookAhead = other.lookAhead;
    storedTargets = other.storedTargets;
}

// Does the whole job for infantry: copyFrom brings the shared state, casualties and rounds
// included, and the assignments after it the infantry part.
void InfantryUnit::copyInfantryFrom(const InfantryUnit& other) {
    if (&other == this) {
        return;
    }
    copyFrom(other);
    // Only this side of the link is written; the transport's own passengers are not changed here.
    transport = other.transport;
    boardingTarget = other.boardingTarget;
    originUnit = other.originUnit;
    commander = other.commander;
    ownHeadquarters = other.ownHeadquarters;
    // This becomes the source's partner, not the source itself, so two halves that should refer to
    // each other need their links set after the copy.
    splitPartner = other.splitPartner;
    secondLeaderName = other.secondLeaderName;
    firstHalf = other.firstHalf;
    hasBroken = other.hasBroken;
    antitankGrenades = other.antitankGrenades;
    specialGrenades = other.specialGrenades;
    weaponCounts = other.weaponCounts;
    spotterAimX = other.spotterAimX;
    spotterAimY = other.spotterAimY;
    firingPoseTime = other.firingPoseTime;
    leaderRatings = other.leaderRatings;
    surrendered = other.surrendered;
    captured = other.captured;
    antitankGrenadeWeapon = other.antitankGrenadeWeapon;
    movementMode = other.movementMode;
    poseState = other.poseState;
    animationTempo = other.animationTempo;
    lossesPending = other.lossesPending;
    avoidsMinefields = other.avoidsMinefields;
}

// The vehicle counterpart of copyInfantryFrom, in the same order: shared state first, then the
// vehicle's own.
void Vehicle::copyVehicleFrom(const Vehicle& other) {
    if (&other == this) {
        return;
    }
    copyFrom(other);
    machineGunInUse = other.machineGunInUse;
    mainGunEngaged = other.mainGunEngaged;
    gunDestroyed = other.gunDestroyed;
    burning = other.burning;
    knockedOut = other.knockedOut;
    dugIn = other.dugIn;
    bogged = other.bogged;
    blockedThisPhase = other.blockedThisPhase;
    replanning = other.replanning;
    // Both vehicles then list the same passengers, while no passenger's own transport is changed
    // here.
    passengers = other.passengers;
    gunCrewStun = other.gunCrewStun;
    driverShock = other.driverShock;
    trackOffsets = other.trackOffsets;
    visibility = other.visibility;
    machineGunAmmo = other.machineGunAmmo;
    wreckPitch = other.wreckPitch;
    wreckRoll = other.wreckRoll;
    machineGunTimers = other.machineGunTimers;
    machineGunInterval = other.machineGunInterval;
    turretAngle = other.turretAngle;
    turretRate = other.turretRate;
    tiltPitch = other.tiltPitch;
    tiltRoll = other.tiltRoll;
    apparentLabelKind = other.apparentLabelKind;
    partlyIdentifiedType = other.partlyIdentifiedType;
    genericType = other.genericType;
    turningAtPhaseEnd = other.turningAtPhaseEnd;
    buttonedUp = other.buttonedUp;
    crewShockShown = other.crewShockShown;
    hitReport = other.hitReport;
    hitReportTime = other.hitReportTime;
    crewPhases = other.crewPhases;
    crewPhaseRates = other.crewPhaseRates;
    storedPassengers = other.storedPassengers;
}
