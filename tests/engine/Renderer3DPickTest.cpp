#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "RendererFixture.h"
#include "engine/Renderer3D.h"

namespace {

constexpr float kEyeZ = 1.5f;

// An upright wall facing the camera at distance y, from x0 to x1 and ground to height 3.
struct Wall {
    float x0, x1, y;
};

class PickScene {
public:
    explicit PickScene(RendererFixture& fixture) : r(*fixture.renderer) {
        r.cullBackFaces = false;
    }

    std::vector<Wall> walls;

    void draw(std::vector<bool>* held) {
        r.lookAt(0, 0, kEyeZ, 0, 10, kEyeZ, 0, 0, 1);
        for (const Wall& w : walls) {
            r.pickedPolygonDrawn = false;
            r.drawQuad(w.x0, w.y, 0, w.x1, w.y, 0, w.x1, w.y, 3, w.x0, w.y, 3);
            if (r.pickState == Renderer3D::kPickNumbering) {
                r.markPickObject();
            }
            if (held) {
                held->push_back(r.pickedPolygonDrawn);
            }
        }
    }

    /// The view's sequence: numbering pass, locating pass; answers which walls held the picked polygon.
    std::vector<bool> pick(int x, int y) {
        using F = RendererFixture;
        r.setProjection(0, 0, F::kWidth, F::kHeight, F::kFov, F::kNear, F::kFar);
        r.pushMatrix();
        r.beginPick(x, y, F::kWidth, F::kHeight, F::kFov, F::kNear, F::kFar);
        draw(nullptr);
        r.endPick();
        std::vector<bool> held;
        draw(&held);
        r.leavePickMode();
        r.setProjection(0, 0, F::kWidth, F::kHeight, F::kFov, F::kNear, F::kFar);
        r.popMatrix();
        return held;
    }

    /// The world point on the plane at distance y seen through screen point (x, y) of the view.
    static void worldAt(int sx, int sy, float distance, float& x, float& z) {
        using F = RendererFixture;
        float hw = F::kWidth / 2.0f, hh = F::kHeight / 2.0f;
        float yScale = hw / hh;  // the field of view is the horizontal one, xScale = 1 at 90 degrees
        x = (static_cast<float>(sx) - hw) / hw * distance;
        z = kEyeZ + (hh - static_cast<float>(sy)) / hh / yScale * distance;
    }

private:
    Renderer3D& r;
};

}  // namespace

TEST(Renderer3DPick, PixelUnderTheMouseGivesItsObjectAndWorldPoint) {
    RendererFixture f;
    PickScene scene(f);
    scene.walls.push_back({-4, -1, 10});
    scene.walls.push_back({1, 4, 10});
    struct Case {
        int x, y;
        int object;  // -1 none
    };
    // The walls cover screen x 19-28 and 35-44, y 19-28.
    const Case cases[] = {{24, 22, 0}, {40, 26, 1}, {20, 27, 0}, {32, 6, -1}, {32, 24, -1}, {3, 15, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::vector<bool> held = scene.pick(c.x, c.y);
        float px = 0, py = 0, pz = 0;
        bool hit = f.renderer->pickedPoint(px, py, pz);
        EXPECT_EQ(hit, c.object >= 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(held[static_cast<size_t>(i)], i == c.object);
        }
        if (hit) {
            float ex, ez;
            PickScene::worldAt(c.x, c.y, 10, ex, ez);
            EXPECT_NEAR(px, ex, 0.02f);
            EXPECT_NEAR(py, 10.0f, 0.02f);
            EXPECT_NEAR(pz, ez, 0.02f);
        }
        EXPECT_EQ(f.renderer->pickState, Renderer3D::kNotPicking);
    }
}

TEST(Renderer3DPick, ObjectMarkedFirstWinsOverANearerOne) {
    // A near wall whose right edge runs through the mouse point; the far wall shows to its right.
    const int mouseX = 20, mouseY = 24;
    float edgeAtFive, unused;
    PickScene::worldAt(mouseX, mouseY, 5, edgeAtFive, unused);
    for (bool farFirst : {true, false}) {
        RendererFixture f;
        PickScene scene(f);
        Wall far{-8, 0, 10}, nearWall{-8, edgeAtFive, 5};
        scene.walls.push_back(farFirst ? far : nearWall);
        scene.walls.push_back(farFirst ? nearWall : far);
        std::vector<bool> held = scene.pick(mouseX, mouseY);
        EXPECT_TRUE(held[0]);
        EXPECT_FALSE(held[1]);
        float x, y, z;
        ASSERT_TRUE(f.renderer->pickedPoint(x, y, z));
        EXPECT_NEAR(y, farFirst ? 10.0f : 5.0f, 0.02f);
    }
}

TEST(Renderer3DPick, ManyMarksStayWithinTheMarkList) {
    RendererFixture f;
    PickScene scene(f);
    // 150 walls off to the left, then the one under the mouse: its marks fall past the list's room.
    for (int i = 0; i < 150; ++i) {
        scene.walls.push_back({-30.0f - static_cast<float>(i), -29.5f - static_cast<float>(i), 10});
    }
    scene.walls.push_back({-1, 1, 10});
    std::vector<bool> held = scene.pick(32, 20);
    EXPECT_TRUE(held.back());
    EXPECT_EQ(std::count(held.begin(), held.end(), true), 1);
}

TEST(Renderer3DPick, MouseAtTheCentreLooksStraightAhead) {
    RendererFixture f;
    PickScene scene(f);
    scene.walls.push_back({-1, 1, 10});
    scene.pick(RendererFixture::kWidth / 2, RendererFixture::kHeight / 2);
    float x, y, z;
    ASSERT_TRUE(f.renderer->pickedPoint(x, y, z));
    EXPECT_NEAR(x, 0.0f, 1e-3f);
    EXPECT_NEAR(z, kEyeZ, 1e-3f);
}
