// The vehicle's model textures, one texture set per view an enemy may have of it, and its crew figures.

#include <algorithm>

#include "map/Battlefield.h"
#include "units/PartTextures.h"
#include "units/UnitServices.h"
#include "units/UnitTables.h"
#include "units/Vehicle.h"

namespace {

/// Running-gear textures: wheels, the second and the first track look; + 1 on wet ground, + 2 on snow.
constexpr int32_t kWheelTexture = 4026;
constexpr int32_t kSecondTrackTexture = 4023;
constexpr int32_t kTrackTexture = 4020;
constexpr int32_t kFirstWetCondition = 3;
constexpr int32_t kSnowModelOffset = 10000;
constexpr int32_t kLayoutPictures = 5;
constexpr int32_t kMoreLayoutPictures = 11;

// Wheels take precedence: the second-running-gear flag is only looked at for a type that is not
// wheeled. A flagged tracked type gets 4023 on dry ground, 4024 on wet and 4025 on snow.
int32_t runningGearTexture(const VehicleType& row, int32_t groundCondition) {
    int32_t base = kTrackTexture;
    if (row.mobility == kMobilityWheeled || row.mobility == kMobilityWheeledCrossCountry) {
        base = kWheelTexture;
    } else if ((row.flags & kVehicleSecondRunningGear) != 0) {
        base = kSecondTrackTexture;
    }
    // Snow is tested before the wet threshold, so a snow condition numbered 3 or higher still gets
    // the snow picture.
    if (isSnowGround(groundCondition)) {
        return base + 2;
    }
    return groundCondition >= kFirstWetCondition ? base + 1 : base;
}

}  // namespace

// Each of the three views gets its own set, because an enemy who has not identified the vehicle
// must be shown another type's model. Mipmap loading is switched on only around these loads and
// off again afterwards.
void Vehicle::prepare() {
    Unit::prepare();
    UnitServices& services = unitServices();
    MapPictureSource* pictures = mapServices().pictures;
    if (pictures != nullptr) {
        pictures->setMipmapLoading(true);
    }
    const int32_t ground = services.groundCondition();
    prepareView(2, typeIndex, ground);
    prepareView(1, partlyIdentifiedType, ground);
    prepareView(0, genericType, ground);
    if (pictures != nullptr) {
        pictures->setMipmapLoading(false);
    }
    if (services.battleExists() && services.battlefield() != nullptr) {
        services.battlefield()->ensureCrewTemplate(country);
    }
}

// The old textures are released first, so preparing again, for instance on other ground, does not
// keep the former set. With an unknown type row the view is left without new textures.
void Vehicle::prepareView(int32_t view, int32_t typeRow, int32_t groundCondition) {
    auto& slots = cachedPictures[static_cast<size_t>(view)];
    for (MapTexture*& slot : slots) {
        disposeAndClear(slot);
    }
    const VehicleType* row = vehicleType(typeRow);
    if (row == nullptr) {
        return;
    }
    slots[0] = plainTexture(runningGearTexture(*row, groundCondition));
    const RiderLayout* layout = riderLayout(row->modelId);
    if (layout == nullptr) {
        return;
    }
    // Slots 1-5 from the layout's five pictures, then at most eleven more: never past the set's 17 slots.
    const int32_t more = std::clamp<int32_t>(layout->morePictureCount, 0, kMoreLayoutPictures);
    // Slots count from 1 and the picture arrays from 0: slot 5 reads pictures[4], slot 6
    // morePictures[0] and slot 16 morePictures[10].
    auto pictureOfSlot = [layout](int32_t slot) {
        return slot <= kLayoutPictures ? layout->pictures[slot - 1] : layout->morePictures[slot - 1 - kLayoutPictures];
    };
    const int32_t lastSlot = kLayoutPictures + more;
    if (isSnowGround(groundCondition)) {
        for (int32_t slot = 1; slot <= lastSlot; ++slot) {
            if (pictureOfSlot(slot) != 0) {
                slots[static_cast<size_t>(slot)] = trySnowTexture(pictureOfSlot(slot), kSnowModelOffset);
            }
        }
    }
    // This pass fills what the snow pass left null, so a picture without a snow version falls back
    // to its plain one; on other ground it loads them all.
    for (int32_t slot = 1; slot <= lastSlot; ++slot) {
        if (pictureOfSlot(slot) != 0 && slots[static_cast<size_t>(slot)] == nullptr) {
            slots[static_cast<size_t>(slot)] = plainTexture(pictureOfSlot(slot));
        }
    }
}
