#pragma once
#include <cstdint>

#include "map/Battlefield.h"
#include "units/UnitServices.h"

/// Keeps the map's visibility cache out of a sight question asked for a unit moved, for the question only,
/// to a point where it does not stand: the cache's answers belong to where the unit really is.
class UncachedSight {
public:
    UncachedSight() : map_(unitServices().battlefield()) {
        if (map_ != nullptr) {
            kept_ = map_->lineOfSightCaching;
            map_->lineOfSightCaching = 0;
        }
    }
    ~UncachedSight() {
        if (map_ != nullptr) {
            map_->lineOfSightCaching = kept_;
        }
    }
    UncachedSight(const UncachedSight&) = delete;
    UncachedSight& operator=(const UncachedSight&) = delete;

private:
    Battlefield* map_;  ///< not owned
    uint8_t kept_ = 0;
};
