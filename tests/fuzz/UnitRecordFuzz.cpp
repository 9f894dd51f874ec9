// Any bytes taken as a whole unit record through the factory: the category byte chooses the kind, the unit
// part names the type row, the kind's part follows. The record must be refused cleanly or read. A record
// that was read takes its place in a battle of infantry, vehicles and a reinforcement group, so that its
// references (targets, an infantry unit's transport, commander and partners, a vehicle's passengers)
// resolve to units of every kind, to nobody or to itself; one that resolves must write bytes that read and
// resolve back to the same bytes, and is then drawn headless as each knowledge level and screen size shows
// it (a vehicle generic and in detail, an infantry unit at every figure level).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/ScratchFile.h"
#include "FixtureTables.h"
#include "ScratchStreams.h"
#include "engine/Renderer3D.h"
#include "models/VehicleModels.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"
#include "scene/InfantryFigures.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"
#include "units/UnitRecordFuzzBattle.h"

namespace {

using fuzz::streamOf;
struct UnitDeleter {
    void operator()(Unit* unit) const { unit->destroy(); }
};
using OwnedUnit = std::unique_ptr<Unit, UnitDeleter>;

OwnedUnit unitOf(const uint8_t* data, size_t size) {
    OwnedFileStream in = streamOf(data, size);
    return OwnedUnit(readUnit(*in));
}

std::vector<uint8_t> recordOf(const Unit& unit) {
    return fuzz::bytesWrittenBy([&](FileStream& out) { unit.write(out); });
}

/// Resolves the unit's references in its own place of the battle; whether every one named a unit of its kind.
bool resolvedInPlace(unitrecord::Battle& battle, Unit& unit) {
    battle.place(&unit);
    return unit.resolveReferences();
}

/// A small headless renderer with the scene's vehicle models and soldier figures installed.
struct HeadlessDrawing {
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    std::unique_ptr<Renderer3D> renderer;
    SceneFigureDrawing figures;

    HeadlessDrawing() {
        device.setTargets(&colour, &depth);
        renderer = std::make_unique<Renderer3D>(device);
        renderer->init();
        Renderer3D::setInstance(renderer.get());
        renderer->setProjection(0, 0, kWidth, kHeight, 90.0f, 0.01f, 100.0f);
        VehicleModelDrawing::install(&gameVehicleModels());
    }
};

/// Draws the unit as the viewing side sees it at knowledge levels 2-4, at screen sizes that reach a
/// vehicle's generic and detailed shapes and every figure level, before the camera and around it.
void drawAsSeen(Unit& unit) {
    static HeadlessDrawing drawing;
    Renderer3D& r = *drawing.renderer;
    const int32_t spotted = unit.spottedLevel;
    const uint8_t lost = unit.contactLost, masked = unit.contactMasked;
    unit.contactLost = unit.contactMasked = 0;
    for (int32_t level = 2; level <= 4; ++level) {
        unit.spottedLevel = level;
        for (const float size : {10.0f, 1.0f, 0.02f, 0.008f, 0.005f, 0.004f, 0.003f, 0.0022f, 0.001f}) {
            for (const bool clip : {false, true}) {
                r.beginFrame();
                r.loadIdentity();
                r.translate(0.0f, 0.0f, clip ? -0.05f : -0.3f);
                r.scale(0.003f, 0.003f, 0.003f);
                unit.draw(clip, size);
                r.endFrame();
            }
        }
    }
    unit.spottedLevel = spotted;
    unit.contactLost = lost, unit.contactMasked = masked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::loadFixtureTablesOnce();
    static unitrecord::Battle battle;
    OwnedUnit unit = unitOf(data, size);
    if (!unit) {
        return 0;
    }
    const bool resolved = resolvedInPlace(battle, *unit);
    if (!resolved) {
        battle.place(nullptr);
        return 0;  // the caller reports a damaged file
    }
    const std::vector<uint8_t> first = recordOf(*unit);
    OwnedUnit again = unitOf(first.data(), first.size());
    if (!again) {
        __builtin_trap();  // a record the unit wrote is one it reads
    }
    if (!resolvedInPlace(battle, *again)) {
        __builtin_trap();  // whose references name what they named
    }
    const std::vector<uint8_t> second = recordOf(*again);
    if (second != first) {
        __builtin_trap();  // and it reads back to the same bytes
    }
    drawAsSeen(*again);
    battle.place(nullptr);
    return 0;
}
