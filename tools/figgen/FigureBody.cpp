#include "tools/figgen/FigureBody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace figgen {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kMostTriangles = 64;
constexpr float kAnchorTolerance = 0.001f;

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string word; in >> word;) {
        if (word != ";") {
            out.push_back(word);
        }
    }
    return out;
}

bool number(const std::string& s, float& out) {
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(value) || std::fabs(value) > 1e6) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

bool wholeNumber(const std::string& s, int low, int high, int& out) {
    if (s.empty() || s.size() > 4 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    out = std::atoi(s.c_str());
    return out >= low && out <= high;
}

bool identifier(const std::string& s) {
    return !s.empty() && std::isalpha(static_cast<unsigned char>(s[0])) &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

int verticesOf(Kind kind, int triangles) {
    return kind == Kind::triangle ? 3 : kind == Kind::quad ? 4 : triangles + 2;
}

/// A point on a ring at share t of its arc.
void ringPoint(const Ring& r, float t, Primitive& p, bool flat) {
    const float angle = (r.start + t * r.sweep) * kPi / 180.0f;
    p.xyz.push_back({r.x + r.rx * std::cos(angle), r.y + r.ry * std::sin(angle), r.z});
    if (!flat) {
        p.uv.push_back({r.u0 + t * (r.u1 - r.u0), r.v});
    }
}

struct Reader {
    Body& body;
    std::string error;

    Ring picked;

    /// A ring by name, or an arc of it as NAME@START:SWEEP (degrees), its texture u kept by angle.
    const Ring* ring(const std::string& word) {
        const size_t at = word.find('@');
        const std::string name = word.substr(0, at);
        const auto found = body.rings.find(name);
        if (found == body.rings.end()) {
            error = "no ring \"" + name + "\" before this line";
            return nullptr;
        }
        picked = found->second;
        if (at == std::string::npos) {
            return &picked;
        }
        const std::string arc = word.substr(at + 1);
        const size_t colon = arc.find(':');
        float start = 0, sweep = 0;
        if (colon == std::string::npos || !number(arc.substr(0, colon), start) || !number(arc.substr(colon + 1), sweep) ||
            sweep == 0.0f) {
            error = "an arc is RING@START:SWEEP";
            return nullptr;
        }
        const Ring& whole = found->second;
        const auto uAt = [&](float angle) {
            return whole.sweep == 0.0f ? whole.u0 : whole.u0 + (angle - whole.start) / whole.sweep * (whole.u1 - whole.u0);
        };
        picked.u0 = uAt(start);
        picked.u1 = uAt(start + sweep);
        picked.start = start;
        picked.sweep = sweep;
        return &picked;
    }

    /// strip N tube A B: the strip's vertices alternate between the two rings, A first.
    bool tube(const std::vector<std::string>& w, Primitive& p, bool flat) {
        if (w.size() != 5) {
            error = "expected strip N tube RING RING";
            return false;
        }
        const Ring* first = ring(w[3]);
        if (first == nullptr) {
            return false;
        }
        const Ring a0 = *first;
        const Ring* b = ring(w[4]);
        if (b == nullptr) {
            return false;
        }
        const Ring* a = &a0;
        const int count = p.triangles + 2;
        const int onA = (count + 1) / 2;
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(i / 2) / static_cast<float>(onA - 1);
            ringPoint(i % 2 == 0 ? *a : *b, t, p, flat);
        }
        return true;
    }

    /// fan N cap RING X Y Z [U V]: the apex, then N + 1 points over the ring's arc.
    bool cap(const std::vector<std::string>& w, Primitive& p, bool flat) {
        const size_t want = flat ? 7 : 9;
        std::array<float, 5> apex{};
        if (w.size() != want) {
            error = flat ? "expected fan N cap RING X Y Z" : "expected fan N cap RING X Y Z U V";
            return false;
        }
        const Ring* r = ring(w[3]);
        if (r == nullptr) {
            return false;
        }
        for (size_t k = 4; k < want; ++k) {
            if (!number(w[k], apex[k - 4])) {
                error = "the apex needs numbers";
                return false;
            }
        }
        p.xyz.push_back({apex[0], apex[1], apex[2]});
        if (!flat) {
            p.uv.push_back({apex[3], apex[4]});
        }
        // Front faces wind clockwise seen from outside: under an apex above it the rim is walked backwards.
        const bool above = apex[2] > r->z;
        for (int i = 0; i <= p.triangles; ++i) {
            const int k = above ? p.triangles - i : i;
            ringPoint(*r, static_cast<float>(k) / static_cast<float>(p.triangles), p, flat);
        }
        return true;
    }

    /// ... points X Y Z [U V] ...: every vertex given outright.
    bool points(const std::vector<std::string>& w, size_t first, Primitive& p, bool flat) {
        const size_t each = flat ? 3 : 5;
        const auto count = static_cast<size_t>(verticesOf(p.kind, p.triangles));
        if (w.size() - first != count * each) {
            error = "expected " + std::to_string(count) + " points of " + std::to_string(each) + " numbers, found " +
                    std::to_string(w.size() - first) + " numbers";
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            std::array<float, 5> v{};
            for (size_t k = 0; k < each; ++k) {
                if (!number(w[first + i * each + k], v[k])) {
                    error = "\"" + w[first + i * each + k] + "\" is no number";
                    return false;
                }
            }
            p.xyz.push_back({v[0], v[1], v[2]});
            if (!flat) {
                p.uv.push_back({v[3], v[4]});
            }
        }
        return true;
    }

    bool primitive(const std::vector<std::string>& w, int line) {
        if (body.parts.empty()) {
            error = "a primitive before the first part";
            return false;
        }
        Part& part = body.parts.back();
        Primitive p;
        p.line = line;
        size_t next = 1;
        if (w[0] == "tri" || w[0] == "quad") {
            p.kind = w[0] == "tri" ? Kind::triangle : Kind::quad;
            p.triangles = w[0] == "tri" ? 1 : 2;
        } else {
            p.kind = w[0] == "fan" ? Kind::fan : Kind::strip;
            if (w.size() < 3 || !wholeNumber(w[1], 1, kMostTriangles, p.triangles)) {
                error = w[0] + " needs its triangles, 1-" + std::to_string(kMostTriangles);
                return false;
            }
            next = 2;
        }
        if (w.size() <= next) {
            error = "expected points, tube or cap";
            return false;
        }
        const std::string& how = w[next];
        bool ok = false;
        if (how == "points") {
            ok = points(w, next + 1, p, part.flat);
        } else if (how == "tube" && p.kind == Kind::strip) {
            ok = tube(w, p, part.flat);
        } else if (how == "cap" && p.kind == Kind::fan) {
            ok = cap(w, p, part.flat);
        } else {
            error = "a strip is made of points or a tube, a fan of points or a cap, a tri or quad of points";
        }
        if (ok) {
            part.primitives.push_back(std::move(p));
        }
        return ok;
    }

    bool line(const std::vector<std::string>& w, int number_) {
        if (w[0] == "part") {
            if (w.size() != 3 || !identifier(w[1]) || (w[2] != "flat" && w[2] != "textured")) {
                error = "expected part NAME flat|textured, NAME letters and digits";
                return false;
            }
            for (const Part& p : body.parts) {
                if (p.name == w[1]) {
                    error = "part " + w[1] + " is given twice";
                    return false;
                }
            }
            body.parts.push_back(Part{w[1], w[2] == "flat", {}, number_});
            return true;
        }
        if (w[0] == "ring") {
            Ring r;
            float* fields[] = {&r.x, &r.y, &r.z, &r.rx, &r.ry, &r.start, &r.sweep, &r.v, &r.u0, &r.u1};
            if (w.size() != 12 || !identifier(w[1])) {
                error = "expected ring NAME X Y Z RX RY START SWEEP V U0 U1";
                return false;
            }
            for (size_t k = 0; k < 10; ++k) {
                if (!number(w[k + 2], *fields[k])) {
                    error = "\"" + w[k + 2] + "\" is no number";
                    return false;
                }
            }
            if (!body.rings.emplace(w[1], r).second) {
                error = "ring " + w[1] + " is given twice";
                return false;
            }
            return true;
        }
        if (w[0] == "strip" || w[0] == "fan" || w[0] == "tri" || w[0] == "quad") {
            return primitive(w, number_);
        }
        error = "unknown line \"" + w[0] + "\"";
        return false;
    }
};

bool readKind(const std::string& word, Kind& kind) {
    static const std::map<std::string, Kind> kKinds = {
        {"fan", Kind::fan}, {"strip", Kind::strip}, {"tri", Kind::triangle}, {"quad", Kind::quad}};
    const auto found = kKinds.find(word);
    if (found == kKinds.end()) {
        return false;
    }
    kind = found->second;
    return true;
}

std::string floatText(float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(f));
    std::string s = buffer;
    if (s.find_first_of(".e") == std::string::npos) {
        s += ".0";
    }
    return s + "f";
}

}  // namespace

std::string describe(Kind kind, int triangles) {
    switch (kind) {
        case Kind::fan:
            return "fan " + std::to_string(triangles);
        case Kind::strip:
            return "strip " + std::to_string(triangles);
        case Kind::triangle:
            return "tri";
        case Kind::quad:
            return "quad";
    }
    return "?";
}

bool parseBody(const std::string& text, const std::string& name, Body& body, std::string& error) {
    body = Body{};
    Reader reader{body, {}, {}};
    std::istringstream in(text);
    int number_ = 0;
    for (std::string line; std::getline(in, line);) {
        ++number_;
        const std::vector<std::string> w = wordsOf(line);
        if (!w.empty() && !reader.line(w, number_)) {
            error = name + ":" + std::to_string(number_) + ": " + reader.error;
            return false;
        }
    }
    for (const Part& p : body.parts) {
        if (p.primitives.empty()) {
            error = name + ":" + std::to_string(p.line) + ": part " + p.name + " has no primitives";
            return false;
        }
    }
    return true;
}

bool parseManifest(const std::string& text, const std::string& name, std::vector<ManifestPart>& parts,
                   std::string& error) {
    parts.clear();
    std::istringstream in(text);
    int number_ = 0;
    for (std::string line; std::getline(in, line);) {
        ++number_;
        std::string body = line.substr(0, line.find('#'));
        std::replace(body.begin(), body.end(), ',', ' ');
        const std::vector<std::string> w = wordsOf(body);
        const std::string where = name + ":" + std::to_string(number_) + ": ";
        if (w.empty()) {
            continue;
        }
        if (w[0] == "anchor") {
            Anchor a;
            a.line = number_;
            if (w.size() != 7 || parts.empty() || w[1] != parts.back().name ||
                !wholeNumber(w[2], 0, 999, a.primitive) || !wholeNumber(w[3], 0, 999, a.vertex) ||
                !number(w[4], a.xyz[0]) || !number(w[5], a.xyz[1]) || !number(w[6], a.xyz[2])) {
                error = where + "expected anchor PART PRIMITIVE VERTEX X Y Z after that part's line";
                return false;
            }
            parts.back().anchors.push_back(a);
            continue;
        }
        if (w[0].back() != ':' || !identifier(w[0].substr(0, w[0].size() - 1))) {
            error = where + "expected PART: PRIMITIVE, ... or anchor";
            return false;
        }
        ManifestPart part;
        part.name = w[0].substr(0, w[0].size() - 1);
        part.line = number_;
        for (size_t k = 1; k < w.size(); ++k) {
            Kind kind{};
            int triangles = 1;
            if (!readKind(w[k], kind)) {
                error = where + "unknown primitive \"" + w[k] + "\"";
                return false;
            }
            if (kind == Kind::fan || kind == Kind::strip) {
                if (k + 1 >= w.size() || !wholeNumber(w[k + 1], 1, kMostTriangles, triangles)) {
                    error = where + w[k] + " needs its triangles";
                    return false;
                }
                ++k;
            } else {
                triangles = kind == Kind::quad ? 2 : 1;
            }
            part.primitives.emplace_back(kind, triangles);
        }
        parts.push_back(part);
    }
    return true;
}

std::string checkAgainstManifest(const Body& body, const std::vector<ManifestPart>& manifest) {
    std::set<std::string> listed;
    for (const ManifestPart& m : manifest) {
        const std::string where = "part " + m.name + " (manifest line " + std::to_string(m.line) + ")";
        if (!listed.insert(m.name).second) {
            return where + " is listed twice";
        }
        const auto part = std::find_if(body.parts.begin(), body.parts.end(), [&](const Part& p) { return p.name == m.name; });
        if (part == body.parts.end()) {
            return where + " is not in the body";
        }
        std::string made, asked;
        for (const Primitive& p : part->primitives) {
            made += (made.empty() ? "" : ", ") + describe(p.kind, p.triangles);
        }
        for (const auto& [kind, triangles] : m.primitives) {
            asked += (asked.empty() ? "" : ", ") + describe(kind, triangles);
        }
        if (made != asked) {
            return where + " is made of " + made + " where the manifest asks " + asked;
        }
        for (const Anchor& a : m.anchors) {
            const std::string at = "part " + m.name + " (manifest line " + std::to_string(a.line) + ")";
            const auto primitive = static_cast<size_t>(a.primitive);
            const auto vertex = static_cast<size_t>(a.vertex);
            if (primitive >= part->primitives.size() || vertex >= part->primitives[primitive].xyz.size()) {
                return at + " has no vertex " + std::to_string(a.vertex) + " in primitive " + std::to_string(a.primitive);
            }
            const auto& v = part->primitives[primitive].xyz[vertex];
            for (size_t k = 0; k < 3; ++k) {
                if (std::fabs(v[k] - a.xyz[k]) > kAnchorTolerance) {
                    return at + ": vertex " + std::to_string(a.vertex) + " of primitive " + std::to_string(a.primitive) +
                           " lies at (" + floatText(v[0]) + ", " + floatText(v[1]) + ", " + floatText(v[2]) +
                           "), not at its anchor";
                }
            }
        }
    }
    for (const Part& p : body.parts) {
        if (listed.count(p.name) == 0) {
            return "part " + p.name + " (body line " + std::to_string(p.line) + ") is not in the manifest";
        }
    }
    return "";
}

std::string tablesHeader(const Body& body) {
    std::ostringstream out;
    out << "// Generated by figgen from data/figures/figure.txt; do not edit.\n"
           "#pragma once\n#include <cstdint>\n\nnamespace figures {\n\n"
           "enum class Primitive : uint8_t { fan, strip, triangle, quad };\n\n"
           "/// One fan, strip, triangle or quadrilateral: its vertices (x, y, z) and, unless flat, its texture\n"
           "/// pairs (u, v) in the same order.\n"
           "struct FigurePrimitive {\n    Primitive kind;\n    int16_t triangles;\n    int16_t vertices;\n"
           "    const float* xyz;\n    const float* uv;  ///< null for a flat part\n};\n\n"
           "struct FigurePart {\n    const char* name;\n    const FigurePrimitive* primitives;\n    int32_t count;\n};\n\n"
           "enum class PartId : int32_t {\n";
    for (const Part& p : body.parts) {
        out << "    " << p.name << ",\n";
    }
    out << "};\n\ninline constexpr int32_t kPartCount = " << body.parts.size()
        << ";\n\n/// The part's tables.\nconst FigurePart& part(PartId id);\n\n}  // namespace figures\n";
    return out.str();
}

std::string tablesSource(const Body& body) {
    std::ostringstream out;
    out << "// Generated by figgen from data/figures/figure.txt; do not edit.\n#include \"FigureTables.h\"\n\n"
           "namespace figures {\n\nnamespace {\n\n";
    const auto table = [&](const std::string& name, const auto& rows) {
        out << "constexpr float " << name << "[] = {";
        int column = 0;
        for (const auto& row : rows) {
            for (float f : row) {
                out << (column++ % 8 == 0 ? "\n    " : " ") << floatText(f) << ",";
            }
        }
        out << "\n};\n";
    };
    for (const Part& p : body.parts) {
        for (size_t i = 0; i < p.primitives.size(); ++i) {
            const std::string base = "k_" + p.name + "_" + std::to_string(i);
            table(base + "_xyz", p.primitives[i].xyz);
            if (!p.flat) {
                table(base + "_uv", p.primitives[i].uv);
            }
        }
        out << "constexpr FigurePrimitive k_" << p.name << "[] = {\n";
        for (size_t i = 0; i < p.primitives.size(); ++i) {
            const Primitive& q = p.primitives[i];
            const std::string base = "k_" + p.name + "_" + std::to_string(i);
            static const char* const kKinds[] = {"fan", "strip", "triangle", "quad"};
            out << "    {Primitive::" << kKinds[static_cast<int>(q.kind)] << ", " << q.triangles << ", " << q.xyz.size()
                << ", " << base << "_xyz, " << (p.flat ? std::string("nullptr") : base + "_uv") << "},\n";
        }
        out << "};\n\n";
    }
    out << "constexpr FigurePart kParts[] = {\n";
    for (const Part& p : body.parts) {
        out << "    {\"" << p.name << "\", k_" << p.name << ", " << p.primitives.size() << "},\n";
    }
    out << "};\n\n}  // namespace\n\nconst FigurePart& part(PartId id) {\n"
           "    return kParts[static_cast<int32_t>(id)];\n}\n\n}  // namespace figures\n";
    return out.str();
}

}  // namespace figgen
