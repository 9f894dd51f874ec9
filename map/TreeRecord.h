#pragma once
#include <cstdint>

#include "app/toolkit/Streamable.h"

/// One tree that the scene draws, planted afresh each time a map is loaded; never saved.
class TreeRecord : public Streamable {
public:
    TreeRecord* clone() const override { return new TreeRecord(*this); }

    float x = 0.0f;         ///< metres
    float y = 0.0f;         ///< metres
    float baseZ = 0.0f;     ///< ground elevation there less 0.2 m, so the trunk stands in the ground
    float height = 0.0f;    ///< metres, 4.8 to 7.8
    float turn = 0.0f;      ///< degrees
    uint8_t pine = 0;       ///< planted on tall pines
    uint8_t mirrored = 0;   ///< drawn mirrored
    uint8_t look = 0;       ///< 11-12 on marsh, 0-2 on tall pines, 3-10 elsewhere
};
