#pragma once
#include <memory>
#include <string>
#include <vector>

#include "models/ModelMesh.h"

// Test models written as readable text (tests/data/models/*.txt) and compiled here into a `ModelMesh`: the
// steps as the text lists them, the geometry laid out on boxes the text gives, so that a fixture keeps the
// format's rules without listing its points.
//
// Lines: constants ("footprint MINX MINY MAXX MAXY" or "footprint none", "turret-pivot X Y Z [xy|yz|y]",
// "gun-pivot ...", "muzzle X Y Z", "scale S", "recoil-length L", "lean-rest R", "form vehicle|gun"),
// "box X0 Y0 Z0 X1 Y1 Z1" (where the primitives after it lie), and the steps: "begin", "end", "bind SLOT",
// "colour R G B", "fans N...", "flat-fans N...", "strip N L|R +1|-1", "plain-strip N", "tables K",
// "values K", "track-triangles K L|R", "flat-triangles K", "quads K", "quad" and 20 values,
// "optional STEPS", "push", "pop", "to-turret", "from-turret", "to-gun", "from-gun", "traverse",
// "counter-traverse", "lean", "elevate", "flash", "recoil".
//
// Layout: a box's fans, triangles and quads take its faces in turn (top, front, right, left, back,
// bottom), those sharing a face side by side, each spanning its share of the face with u, v across it;
// a strip lies flat on the box's floor along y, v = 100 y; track triangles lie on the floor too.

/// A compiled fixture: its tables, which the mesh's spans point into, may be changed by a test (to break a
/// rule) as long as their lengths stay.
struct MeshFixture {
    std::string name;
    std::vector<ModelStep> steps;
    std::vector<float> points, texCoords, triangles, trackTriangles, quads, flatPoints, colours;
    ModelMesh mesh;

    MeshFixture() = default;
    MeshFixture(const MeshFixture&) = delete;
    MeshFixture& operator=(const MeshFixture&) = delete;

    /// Points the mesh's spans at the tables again, after a test has resized one.
    void bind();
    /// A copy with tables of its own.
    std::unique_ptr<MeshFixture> copy() const;
};

/// Compiles fixture text; null with the fault ("line N: ...") in `error`.
std::unique_ptr<MeshFixture> compileMeshFixture(const std::string& text, std::string& error);

/// Reads and compiles tests/data/models/<name>.txt; a test failure when it cannot.
std::unique_ptr<MeshFixture> loadMeshFixture(const std::string& name);

/// The text of a file under tests/data/models, or of the project's data/models.
std::string readModelTestFile(const std::string& name);
std::string readModelDataFile(const std::string& name);
