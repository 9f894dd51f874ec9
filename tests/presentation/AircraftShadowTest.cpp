// The fighter-bomber's shadow through the engine's renderer: five dark green shapes on the ground under it,
// drawn only on its attack run while the minute is played back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/RendererFixture.h"
#include "units/Aircraft.h"
#include "units/FakeUnitBattle.h"

namespace {

using unittest::FakeUnitBattle;
using unittest::FixtureTables;

// Value of battle.orders under which the shadow is expected; with 0 the table below expects none.
constexpr int32_t kPlayback = 5;

// Float 4 of a vertex carries the bits of a packed colour. They are copied with memcpy because a
// cast would convert the number instead of keeping its bits.
uint32_t diffuseOf(const platform::RasterDevice::TracedDraw& d, int i) {
    const float bits = RendererFixture::at(d, i, 4);
    uint32_t colour = 0;
    std::memcpy(&colour, &bits, sizeof colour);
    return colour;
}

class AircraftShadow : public ::testing::Test {
protected:
    void SetUp() override {
        // With culling off, the number of draws does not depend on which way a shape faces.
        fixture.renderer->cullBackFaces = false;
        fixture.renderer->translate(0.0f, 0.0f, -30.0f);  // the scene's frame at the aircraft, 30 m ahead
        plane = battle.add(new Aircraft, 60.0f, 60.0f);
        plane->init(1, 2);
        // Position and state are set after init, so these values hold whatever init stores.
        plane->x = 60.0f;
        plane->y = 60.0f;
        plane->state = kAircraftAttacking;
        battle.orders = kPlayback;
    }

    FixtureTables tables;
    FakeUnitBattle battle;
    RendererFixture fixture;
    Aircraft* plane = nullptr;
};

TEST_F(AircraftShadow, FiveShapesOfOneColourOnTheGround) {
    plane->draw(true, 1.0f);
    // An assertion, not an expectation: the test must stop here if shapes are missing, because the
    // lines below index the trace up to 4.
    ASSERT_EQ(fixture.trace.size(), 5u);
    EXPECT_EQ(fixture.trace[0].count, 3) << "the fuselage";
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(fixture.trace[i].count, 4) << "the wings and the tailplane";
    }
    const uint32_t colour = diffuseOf(fixture.trace[0], 0);
    const uint32_t r = (colour >> 16) & 0xFF;
    const uint32_t g = (colour >> 8) & 0xFF;
    const uint32_t b = colour & 0xFF;
    // Channels are scaled by 255: 0.15 * 255 = 38.25 gives 38, and 0.2 * 255 gives 51.
    EXPECT_EQ(r, 38u);  // 0.15, 0.2, 0.15
    EXPECT_EQ(g, 51u);
    EXPECT_EQ(b, 38u);
    // All of it at one height: 0.75 m above the ground under the aircraft.
    const float depth = RendererFixture::z(fixture.trace[0], 0);
    for (const auto& d : fixture.trace) {
        // Every corner is compared with the first corner of the fuselage, so a single tilted or
        // differently coloured shape fails.
        for (int i = 0; i < d.count; ++i) {
            EXPECT_EQ(diffuseOf(d, i), colour);
            EXPECT_NEAR(RendererFixture::z(d, i), depth, 1e-6f);
        }
    }
}

TEST_F(AircraftShadow, OnlyOnTheAttackRunDuringThePlayback) {
    struct Case {
        const char* what;
        int32_t state;
        int32_t orderMode;
        bool setup, editor, active;
        bool drawn;
    };
    // The first row meets all the conditions, and each later row breaks exactly one of them, so a
    // failure names the condition that draw ignores.
    const Case cases[] = {
        {"the attack run played back", kAircraftAttacking, kPlayback, false, false, true, true},
        {"broken off", kAircraftBrokenOff, kPlayback, false, false, true, false},
        {"ready", kAircraftReady, kPlayback, false, false, true, false},
        {"left", kAircraftLeft, kPlayback, false, false, true, false},
        {"in the orders phase", kAircraftAttacking, 0, false, false, true, false},
        {"in the setup phase", kAircraftAttacking, kPlayback, true, false, true, false},
        {"in the editor", kAircraftAttacking, kPlayback, false, true, true, false},
        {"shot down", kAircraftAttacking, kPlayback, false, false, false, false},
    };
    // One aircraft serves all rows, so every input is set again each time. The trace collects
    // draws until it is cleared; without that, the five shapes of the first row would be counted
    // in the next.
    for (const Case& c : cases) {
        plane->state = c.state;
        battle.orders = c.orderMode;
        battle.setupPhase = c.setup;
        battle.editor = c.editor;
        plane->active = c.active ? 1 : 0;
        fixture.trace.clear();
        plane->draw(true, 1.0f);
        EXPECT_EQ(fixture.trace.size(), c.drawn ? 5u : 0u) << c.what;
    }
}

}  // namespace
