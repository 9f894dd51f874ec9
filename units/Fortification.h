#pragma once
#include <cstdint>

#include "units/Unit.h"

/// Fortification kinds that the unit core tells apart.
enum FortificationKind : int32_t {
    kFortRoadblock = 0,
    kFortWire = 1,
    kTargetReferencePoint = 2,
    kAmbushMarker = 3,
    kFirstMapMarker = 7,
};

/// A fortification or map marker (category 2): its kind is its type index. Only what the unit core calls
/// so far.
class Fortification : public Unit {
public:
    Fortification();

    /// Places a fortification of the kind for a nationality's side.
    void init(int32_t kind, int32_t nationalityOfSide, float newX, float newY, float newHeading);
    int32_t markerType() const { return typeIndex; }

    /// Its record form comes with its own kind's work; until then a file holding one is refused (the
    /// stream goes bad), never misread as the record that follows.
    void read(FileStream& stream) override;
    bool canMove() override;
    void takeHit(float value, float extra, Projectile* shell) override;
    void contactLabel(PString& text, int32_t view) override;
    void draw(int32_t pass) override;
};
