// Any bytes taken as a map record: the map must refuse them cleanly or load them, and whatever it loads it
// must write as a record that it loads again, and draw as ground: its shade table and both terrain passes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ScratchStreams.h"
#include "app/toolkit/FileStream.h"
#include "engine/Renderer3D.h"
#include "map/Battlefield.h"
#include "platform/RasterDevice.h"
#include "scene/TerrainPass.h"

namespace {

/// Both terrain passes over every block of the map into a small device: refined and under coarse fans.
void drawGround(Battlefield& map) {
    constexpr int kSide = 64;
    platform::Surface colour(kSide, kSide);
    platform::Surface depth(kSide, kSide);
    platform::RasterDevice device;
    device.setTargets(&colour, &depth);
    Renderer3D renderer(device);
    renderer.init();
    renderer.setProjection(0, 0, kSide, kSide, 60.0f, 5.0f, 5000.0f);
    renderer.lookAt(-100.0f, -100.0f, 300.0f, map.widthMetres / 2, map.heightMetres / 2, 0.0f, 0.0f, 0.0f,
                    1.0f);
    buildShadeTable(map);
    Grid2D& blocks = map.scene.visibleBlocks;
    for (int32_t at = 0; at < blocks.cellCount(); ++at) {
        blocks.cells()[at] = at % 3 == 0 ? kBlockPartlyInView : kBlockWhollyInView;
    }
    TerrainView view;
    view.screenWidth = 1;  // every block far enough for the coarse fan
    for (const int32_t horizon : {2, 0}) {
        view.horizon = horizon;
        view.viewpointLevel = horizon == 0 ? 3 : 1;
        view.treeDisplay = horizon;
        renderer.beginFrame();
        drawShadedTerrain(map, renderer, view);
        drawTerrainDetail(map, renderer, view, GroundLook{horizon == 0, 2});
        renderer.endFrame();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Battlefield map;
    OwnedFileStream in = fuzz::streamOf(data, size);
    if (!map.load(in.get())) {
        return 0;
    }
    drawGround(map);
    const std::vector<uint8_t> bytes = fuzz::bytesWrittenBy([&](FileStream& out) { map.write(out); });
    if (bytes.size() == size && std::equal(bytes.begin(), bytes.end(), data)) {
        return 0;  // the record it wrote is the one it just read
    }
    Battlefield again;
    OwnedFileStream back = fuzz::streamOf(bytes.data(), bytes.size());
    if (!again.load(back.get())) {
        __builtin_trap();  // a record the map wrote is one it reads
    }
    return 0;
}
