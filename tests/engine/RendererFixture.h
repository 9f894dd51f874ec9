/*
 * Wires a renderer to in-memory surfaces, makes it the current instance and records its device
 * draws for tests to read. Tracing starts after the setup calls, so the trace begins empty. The
 * instance is shared by the whole program and cleared on destruction, so two fixtures must not be
 * alive together.
 */
#pragma once
#include <memory>
#include <vector>

#include "engine/Renderer3D.h"
#include "platform/RasterDevice.h"
#include "platform/Surface.h"

/// A renderer over a headless back buffer and z-buffer, with the projection most tests use.
struct RendererFixture {
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    static constexpr float kFov = 90.0f;
    static constexpr float kNear = 1.0f;
    static constexpr float kFar = 100.0f;

    platform::Surface colour{kWidth, kHeight};
    platform::Surface depth{kWidth, kHeight};
    platform::RasterDevice device;
    std::unique_ptr<Renderer3D> renderer;
    std::vector<platform::RasterDevice::TracedDraw> trace;

    RendererFixture() {
        device.setTargets(&colour, &depth);
        renderer = std::make_unique<Renderer3D>(device);
        renderer->init();
        Renderer3D::setInstance(renderer.get());
        renderer->setProjection(0, 0, kWidth, kHeight, kFov, kNear, kFar);
        device.setTrace(&trace);
    }
    ~RendererFixture() { Renderer3D::setInstance(nullptr); }

    /// Screen z of vertex i of a traced draw.
    static float z(const platform::RasterDevice::TracedDraw& d, int i) {
        // Flat and textured vertices differ in length, so the stride is worked out from the draw
        // itself. The count must not be zero.
        size_t stride = d.data.size() / static_cast<size_t>(d.count);
        return d.data[stride * static_cast<size_t>(i) + 2];
    }
    // Fields 0 to 2 are screen x, y and z. A field at or past the stride would read from the next
    // vertex.
    static float at(const platform::RasterDevice::TracedDraw& d, int i, int field) {
        size_t stride = d.data.size() / static_cast<size_t>(d.count);
        return d.data[stride * static_cast<size_t>(i) + static_cast<size_t>(field)];
    }
};
