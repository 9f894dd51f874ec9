#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The soldier figures' parametric body (data/figures/figure.txt): rings, tubes and caps between them, and
// points given outright, made into the vertex and texture tables of every part and level; checked against
// data/figures/manifest.txt, which lists each part's primitives and the anchors its vertices must meet.

namespace figgen {

enum class Kind { fan, strip, triangle, quad };

/// A fan or strip of n triangles has n + 2 vertices; a triangle 3, a quadrilateral 4.
struct Primitive {
    Kind kind = Kind::strip;
    int triangles = 0;
    std::vector<std::array<float, 3>> xyz;
    std::vector<std::array<float, 2>> uv;  ///< empty for a flat part
    int line = 0;
};

struct Part {
    std::string name;
    bool flat = false;
    std::vector<Primitive> primitives;
    int line = 0;
};

/// A cross-section: an elliptic arc about a centre, with the texture v it takes and the u range its arc
/// spans.
struct Ring {
    float x = 0, y = 0, z = 0, rx = 0, ry = 0, start = 0, sweep = 0, v = 0, u0 = 0, u1 = 0;
};

struct Body {
    std::vector<Part> parts;
    std::map<std::string, Ring> rings;
};

/// Reads the body; false with "NAME:LINE: what is wrong" in error.
bool parseBody(const std::string& text, const std::string& name, Body& body, std::string& error);

/// What the manifest asks of one part: its primitives in order, and vertices it must meet.
struct Anchor {
    int primitive = 0;
    int vertex = 0;
    std::array<float, 3> xyz{};
    int line = 0;
};
struct ManifestPart {
    std::string name;
    std::vector<std::pair<Kind, int>> primitives;  ///< kind and triangles
    std::vector<Anchor> anchors;
    int line = 0;
};

bool parseManifest(const std::string& text, const std::string& name, std::vector<ManifestPart>& parts,
                   std::string& error);

/// "" when every part of the body is in the manifest with its primitives and anchors and the manifest asks
/// for no part the body lacks; else the first difference, naming the part.
std::string checkAgainstManifest(const Body& body, const std::vector<ManifestPart>& manifest);

/// The C++ header and source of the body's constant tables.
std::string tablesHeader(const Body& body);
std::string tablesSource(const Body& body);

/// A primitive's words: "fan 4", "strip 12", "tri", "quad".
std::string describe(Kind kind, int triangles);

}  // namespace figgen
