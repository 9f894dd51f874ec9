// Compiling the text test models into meshes.
#include "MeshFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <sstream>

#include "support/FileContents.h"

namespace {

constexpr float kTrackVPerUnit = 100.0f;  // a strip's v runs 100 per model unit along y

struct Box {
    float lo[3] = {0, 0, 0};
    float hi[3] = {0, 0, 0};
};

/// What a line asks to be laid out: one entry per primitive.
enum class Shape { kPolygon, kTriangle, kQuad, kStrip, kTrackTriangle };

// A primitive's geometry waits here until every line is read, because its share of a face depends
// on how many others the same box gets.
struct Pending {
    Shape shape;
    int box;
    int corners;    // polygon corners, strip points
    bool textured;  // polygons: fans (true) or flat fans (false)
    bool byValue;   // triangles: by value (true) or from the tables
    bool flat;      // triangles: untextured
};

/// The faces of a box in the order they are taken: each as a corner and the two axes it spans.
struct Face {
    int axisS, axisT, fixedAxis;
    bool high;  // the fixed axis at the box's high side
};
constexpr std::array<Face, 6> kFaces = {{
    {0, 1, 2, true},   // top
    {0, 2, 1, true},   // front
    {1, 2, 0, true},   // right
    {1, 2, 0, false},  // left
    {0, 2, 1, false},  // back
    {0, 1, 2, false},  // bottom
}};

// Turns a text into a fixture in two passes: line() records the steps and queues what is drawn on
// a box, then layOut() fills the tables in queue order. One compiler serves one text, since its
// boxes, queue and line count are never reset.
class Compiler {
public:
    explicit Compiler(MeshFixture& f) : fixture(f) {}

    bool compile(const std::string& text, std::string& error);

private:
    MeshFixture& fixture;
    std::vector<Box> boxes;
    std::vector<Pending> pending;
    std::vector<ModelStep>& steps = fixture.steps;
    int lineNumber = 0;
    std::string fault;

    bool fail(const std::string& message) {
        fault = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    }
    bool line(std::istringstream& in, const std::string& word);
    bool readFloats(std::istringstream& in, float* out, int count);
    bool readPivot(std::istringstream& in, ModelPivot& pivot);
    void add(ModelStepKind kind, int value, Pending p, TrackSide side = TrackSide::kLeft, int sign = 0);
    void layOut();
    void polygon(const Box& box, int face, float s0, float s1, int corners, std::vector<float>& xyz,
                 std::vector<float>& uv);
};

// Each word must be a number to its last character, so 1.5x is refused where a stream would read
// 1.5 and leave the x. On failure the numbers read so far remain in out.
bool Compiler::readFloats(std::istringstream& in, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        std::string word;
        if (!(in >> word)) {
            return false;
        }
        char* end = nullptr;
        out[i] = std::strtof(word.c_str(), &end);
        if (end != word.c_str() + word.size()) {
            return false;
        }
    }
    return true;
}

// All three numbers are needed even when the optional fourth word names a shorter form. Without
// that word the form is xyz.
bool Compiler::readPivot(std::istringstream& in, ModelPivot& pivot) {
    float v[3];
    if (!readFloats(in, v, 3)) {
        return false;
    }
    pivot = {v[0], v[1], v[2], PivotForm::kXYZ};
    std::string form;
    if (in >> form) {
        static const std::map<std::string, PivotForm> forms = {
            {"xy", PivotForm::kXY}, {"yz", PivotForm::kYZ}, {"y", PivotForm::kY}};
        auto it = forms.find(form);
        if (it == forms.end()) {
            return false;
        }
        pivot.form = it->second;
    }
    return true;
}

// Pushes the step and its queue entry together, so both keep the same order. The box index callers
// pass is replaced by that of the newest box, so one must exist, which line() checks before its
// first add().
void Compiler::add(ModelStepKind kind, int value, Pending p, TrackSide side, int sign) {
    steps.push_back({kind, static_cast<uint8_t>(value), side, static_cast<int8_t>(sign)});
    p.box = static_cast<int>(boxes.size()) - 1;
    pending.push_back(p);
}

// Tries the words in groups: plain steps, translations, settings, and last the primitives drawn on
// the newest box. Returning false refuses the whole text. Steps pushed before that do no harm, for
// compile() stops and the fixture is dropped.
bool Compiler::line(std::istringstream& in, const std::string& word) {
    using K = ModelStepKind;
    ModelMesh& m = fixture.mesh;
    static const std::map<std::string, K> plain = {
        {"begin", K::kBeginModel}, {"end", K::kEndModel},      {"push", K::kPushMatrix},
        {"pop", K::kPopMatrix},    {"traverse", K::kTraverse}, {"counter-traverse", K::kCounterTraverse},
        {"lean", K::kLean},        {"elevate", K::kElevate},   {"flash", K::kMuzzleFlash},
        {"recoil", K::kRecoil}};
    static const std::map<std::string, ModelTranslation> translations = {
        {"to-turret", ModelTranslation::kToTurretPivot},
        {"from-turret", ModelTranslation::kFromTurretPivot},
        {"to-gun", ModelTranslation::kToGunPivot},
        {"from-gun", ModelTranslation::kFromGunPivot}};
    if (auto it = plain.find(word); it != plain.end()) {
        steps.push_back({it->second});
        return true;
    }
    if (auto it = translations.find(word); it != translations.end()) {
        steps.push_back(model_steps::translate(it->second));
        return true;
    }
    if (word == "name") {
        return static_cast<bool>(in >> fixture.name);
    }
    if (word == "form") {
        std::string form;
        in >> form;
        m.form = form == "gun" ? ModelForm::kGun : ModelForm::kVehicle;
        return form == "gun" || form == "vehicle";
    }
    if (word == "footprint") {
        float f[4];
        // A word is read to look for none. If it is something else, the stream's state is cleared
        // and its position put back, so that readFloats sees the first number again.
        std::streampos at = in.tellg();
        std::string none;
        if (in >> none && none == "none") {
            m.reportsFootprint = false;
            return true;
        }
        in.clear();
        in.seekg(at);
        if (!readFloats(in, f, 4)) {
            return false;
        }
        m.footprint = {f[0], f[1], f[2], f[3]};
        return true;
    }
    if (word == "turret-pivot")
        return readPivot(in, m.turretPivot);
    if (word == "gun-pivot")
        return readPivot(in, m.gunPivot);
    if (word == "muzzle") {
        float v[3];
        if (!readFloats(in, v, 3)) {
            return false;
        }
        m.muzzleX = v[0], m.muzzleY = v[1], m.muzzleZ = v[2];
        return true;
    }
    if (word == "scale")
        return readFloats(in, &m.muzzleScale, 1);
    if (word == "recoil-length")
        return readFloats(in, &m.recoilLength, 1);
    if (word == "lean-rest")
        return readFloats(in, &m.leanRest, 1);
    if (word == "box") {
        // The six numbers are the low corner's x, y and z and then the high corner's. Primitives
        // on later lines go to this box until the next one.
        Box b;
        float v[6];
        if (!readFloats(in, v, 6)) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = v[k], b.hi[k] = v[k + 3];
        }
        boxes.push_back(b);
        return true;
    }
    if (word == "bind") {
        int slot = -1;
        in >> slot;
        steps.push_back(model_steps::bind(slot));
        return slot >= 0;
    }
    if (word == "colour") {
        float c[3];
        if (!readFloats(in, c, 3)) {
            return false;
        }
        fixture.colours.insert(fixture.colours.end(), c, c + 3);
        steps.push_back({K::kColour});
        return true;
    }
    if (word == "optional") {
        int covered = 0;
        in >> covered;
        steps.push_back(model_steps::step(K::kOptionalPart, covered));
        return covered > 0;
    }
    if (word == "quad") {
        float q[20];
        if (!readFloats(in, q, 20)) {
            return false;
        }
        // These enter the table as they are read, so they stand ahead of the quads laid out from
        // boxes, which join it only after the last line.
        fixture.quads.insert(fixture.quads.end(), q, q + 20);
        steps.push_back({K::kQuad});
        return true;
    }
    if (boxes.empty()) {
        return fail("\"" + word + "\" before any box");
    }
    if (word == "fans" || word == "flat-fans") {
        const bool textured = word == "fans";
        int n = 0, count = 0;
        // Each number is one fan's triangle count, and n triangles take n + 2 corners: "fans 2 4"
        // makes one fan of 4 corners and one of 6.
        while (in >> n) {
            add(textured ? K::kFan : K::kFlatFan, n, {Shape::kPolygon, 0, n + 2, textured, false, false});
            ++count;
        }
        return count > 0;
    }
    if (word == "strip" || word == "plain-strip") {
        // A strip of n triangles has n + 2 points. The plain kind needs only the count, while a
        // track strip must also name its side, L or R, and a sign, +1 or -1.
        int n = 0;
        in >> n;
        if (word == "plain-strip") {
            add(K::kStrip, n, {Shape::kStrip, 0, n + 2, true, false, false});
            return n > 0;
        }
        std::string side, sign;
        in >> side >> sign;
        if ((side != "L" && side != "R") || (sign != "+1" && sign != "-1")) {
            return false;
        }
        const TrackSide s = side == "L" ? TrackSide::kLeft : TrackSide::kRight;
        add(K::kTrackStrip, n, {Shape::kStrip, 0, n + 2, true, false, false}, s, sign == "+1" ? 1 : -1);
        return n > 0;
    }
    // The remaining words take a count first, so an unknown word without one is refused here and
    // reported as a line that cannot be read.
    int count = 0;
    in >> count;
    if (count <= 0) {
        return false;
    }
    TrackSide side = TrackSide::kLeft;
    if (word == "track-triangles") {
        std::string name;
        if (!(in >> name) || (name != "L" && name != "R")) {
            return false;
        }
        side = name == "L" ? TrackSide::kLeft : TrackSide::kRight;
    }
    // Each round adds one primitive, and its flags later choose the table: flat goes to
    // flatPoints, by value to triangles, trackTriangles or quads, and the rest to points and
    // texCoords.
    for (int i = 0; i < count; ++i) {
        if (word == "tables") {
            add(K::kTableTriangle, 0, {Shape::kTriangle, 0, 3, true, false, false});
        } else if (word == "values") {
            add(K::kTriangle, 0, {Shape::kTriangle, 0, 3, true, true, false});
        } else if (word == "flat-triangles") {
            add(K::kFlatTriangle, 0, {Shape::kTriangle, 0, 3, false, false, true});
        } else if (word == "quads") {
            add(K::kQuad, 0, {Shape::kQuad, 0, 4, true, true, false});
        } else if (word == "track-triangles") {
            add(K::kTrackTriangle, 0, {Shape::kTrackTriangle, 0, 3, true, true, false}, side);
        } else {
            return fail("\"" + word + "\" is no fixture line");
        }
    }
    return true;
}

/// A rectangle's outline [s0, s1] x [0, 1] on a face, as `corners` points in order round it.
void Compiler::polygon(const Box& box, int face, float s0, float s1, int corners, std::vector<float>& xyz,
                       std::vector<float>& uv) {
    const Face& f = kFaces[static_cast<size_t>(face)];
    std::vector<std::array<float, 2>> outline = {{s0, 0}, {s1, 0}, {s1, 1}, {s0, 1}};
    if (corners == 3) {
        outline = {{s0, 0}, {s1, 0}, {0.5f * (s0 + s1), 1}};
    }
    // Further corners on the edges in turn, each edge split evenly.
    std::array<int, 4> extra = {0, 0, 0, 0};
    // Corners past the fourth are dealt to the edges in turn. With 9 corners the edges get 2, 1, 1
    // and 1 more, so the first has points at 1/3 and 2/3 and the others one at the middle.
    for (int k = 4; k < corners; ++k) {
        ++extra[static_cast<size_t>((k - 4) % 4)];
    }
    std::vector<std::array<float, 2>> points;
    for (size_t e = 0; e < outline.size(); ++e) {
        const auto& a = outline[e];
        const auto& b = outline[(e + 1) % outline.size()];
        points.push_back(a);
        const int n = corners > 4 ? extra[e] : 0;
        for (int k = 1; k <= n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n + 1);
            points.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
        }
    }
    for (const auto& p : points) {
        // The fixed axis takes the box's high or low side, and the other two run from lo to hi.
        // The texture pair is the place on the whole face, so a primitive on the second half of a
        // face has u from 0.5 to 1.
        float at[3];
        at[f.fixedAxis] = f.high ? box.hi[f.fixedAxis] : box.lo[f.fixedAxis];
        at[f.axisS] = box.lo[f.axisS] + p[0] * (box.hi[f.axisS] - box.lo[f.axisS]);
        at[f.axisT] = box.lo[f.axisT] + p[1] * (box.hi[f.axisT] - box.lo[f.axisT]);
        xyz.insert(xyz.end(), at, at + 3);
        uv.insert(uv.end(), {p[0], p[1]});
    }
}

void Compiler::layOut() {
    // How many primitives each face of each box holds, and which place on it each takes.
    std::map<std::pair<int, int>, int> perFace;
    std::vector<std::pair<int, int>> place;  // face, index on it
    std::map<int, int> perBox;
    std::map<int, int> stripsPerBox;
    // This pass only counts and hands out places, as a share's width is known once its face's
    // total is. Strips and track triangles use a counter of their own and take no face.
    for (const Pending& p : pending) {
        if (p.shape == Shape::kStrip || p.shape == Shape::kTrackTriangle) {
            place.push_back({-1, stripsPerBox[p.box]++});
            continue;
        }
        // The others go round the six faces in the order of kFaces. A box's eighth primitive has
        // index 7, and 7 % 6 = 1 makes it the second on the front.
        const int face = perBox[p.box]++ % 6;
        place.push_back({face, perFace[{p.box, face}]++});
    }
    std::map<int, int> trackTrianglesPerBox = stripsPerBox;
    for (size_t i = 0; i < pending.size(); ++i) {
        const Pending& p = pending[i];
        const Box& box = boxes[static_cast<size_t>(p.box)];
        std::vector<float> xyz, uv;
        if (p.shape == Shape::kStrip) {
            // A ladder along y on the box's floor: even points at the low x, odd at the high x.
            const int rungs = (p.corners - 1) / 2;
            for (int k = 0; k < p.corners; ++k) {
                const float y = box.lo[1] + (box.hi[1] - box.lo[1]) * static_cast<float>(k / 2) /
                                                static_cast<float>(rungs);
                xyz.insert(xyz.end(), {k % 2 == 0 ? box.lo[0] : box.hi[0], y, box.lo[2]});
                uv.insert(uv.end(), {static_cast<float>(k % 2), y * kTrackVPerUnit});
            }
        } else if (p.shape == Shape::kTrackTriangle) {
            // The box is cut evenly along y: with n = 4 and y from 0 to 8, the triangle at place 1
            // covers 2 to 4. The count takes in the box's strips as well.
            const int n = trackTrianglesPerBox[p.box];
            const int k = place[i].second;
            const float y0 =
                box.lo[1] + (box.hi[1] - box.lo[1]) * static_cast<float>(k) / static_cast<float>(n);
            const float y1 =
                box.lo[1] + (box.hi[1] - box.lo[1]) * static_cast<float>(k + 1) / static_cast<float>(n);
            xyz = {box.lo[0], y0, box.lo[2], box.hi[0], y0, box.lo[2], box.lo[0], y1, box.lo[2]};
            uv = {0, y0 * kTrackVPerUnit, 1, y0 * kTrackVPerUnit, 0, y1 * kTrackVPerUnit};
        } else {
            const int face = place[i].first;
            const int share = perFace[{p.box, face}];
            const float s0 = static_cast<float>(place[i].second) / static_cast<float>(share);
            const float s1 = static_cast<float>(place[i].second + 1) / static_cast<float>(share);
            polygon(box, face, s0, s1, p.corners, xyz, uv);
        }
        // Flat shapes keep no texture pairs. Flat triangles and flat fans share one table, in the
        // order of their steps.
        if (p.shape == Shape::kTriangle && p.flat) {
            fixture.flatPoints.insert(fixture.flatPoints.end(), xyz.begin(), xyz.end());
        } else if (p.shape == Shape::kPolygon && !p.textured) {
            fixture.flatPoints.insert(fixture.flatPoints.end(), xyz.begin(), xyz.end());
        } else if (p.byValue) {
            std::vector<float>& table = p.shape == Shape::kQuad            ? fixture.quads
                                        : p.shape == Shape::kTrackTriangle ? fixture.trackTriangles
                                                                           : fixture.triangles;
            // Joins each corner's position and texture pair into five numbers, so a triangle adds
            // 15 to its table and a quad 20.
            for (size_t c = 0; c < xyz.size() / 3; ++c) {
                table.insert(table.end(),
                             {xyz[3 * c], xyz[3 * c + 1], xyz[3 * c + 2], uv[2 * c], uv[2 * c + 1]});
            }
        } else {
            fixture.points.insert(fixture.points.end(), xyz.begin(), xyz.end());
            fixture.texCoords.insert(fixture.texCoords.end(), uv.begin(), uv.end());
        }
    }
}

bool Compiler::compile(const std::string& text, std::string& error) {
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        // Everything from # on is dropped. A line left without a word is skipped but still
        // counted, so the numbers in messages match the text.
        if (size_t hash = raw.find('#'); hash != std::string::npos) {
            raw.erase(hash);
        }
        std::istringstream in(raw);
        std::string word;
        if (!(in >> word)) {
            continue;
        }
        if (!line(in, word)) {
            error = fault.empty() ? "line " + std::to_string(lineNumber) + ": cannot read \"" + raw + "\""
                                  : fault;
            return false;
        }
    }
    layOut();
    fixture.bind();
    return true;
}

}  // namespace

// Gives the mesh the tables as they stand, so it has to run after they have stopped growing.
// mesh.name points into this fixture's own string and needs binding again if that string changes.
void MeshFixture::bind() {
    mesh.name = name.c_str();
    mesh.steps = steps;
    mesh.points = points;
    mesh.texCoords = texCoords;
    mesh.triangles = triangles;
    mesh.trackTriangles = trackTriangles;
    mesh.quads = quads;
    mesh.flatPoints = flatPoints;
    mesh.colours = colours;
}

std::unique_ptr<MeshFixture> MeshFixture::copy() const {
    auto other = std::make_unique<MeshFixture>();
    other->name = name;
    other->steps = steps;
    other->points = points, other->texCoords = texCoords, other->triangles = triangles;
    other->trackTriangles = trackTriangles, other->quads = quads, other->flatPoints = flatPoints;
    other->colours = colours;
    // Brings over the settings such as form, pivots and muzzle, but also a name pointer into the
    // source fixture. bind() then turns it to the copy's own string, without which the copy would
    // depend on the source's lifetime.
    other->mesh = mesh;
    other->bind();
    return other;
}

// On failure returns null with the reason in error, and on success leaves error as it was. The
// fixture is on the heap and so keeps its address when handed on, which matters because a short
// name can lie inside the string object that mesh.name points into.
std::unique_ptr<MeshFixture> compileMeshFixture(const std::string& text, std::string& error) {
    auto fixture = std::make_unique<MeshFixture>();
    Compiler compiler(*fixture);
    if (!compiler.compile(text, error)) {
        return nullptr;
    }
    return fixture;
}

std::string readModelTestFile(const std::string& name) {
    return support::readText(std::string(VELMORA_TEST_DATA) + "/models/" + name);
}

std::string readModelDataFile(const std::string& name) {
    return support::readText(std::string(VELMORA_SOURCE_DIR) + "/data/models/" + name);
}

std::unique_ptr<MeshFixture> loadMeshFixture(const std::string& name) {
    const std::string text = readModelTestFile(name + ".txt");
    std::string error;
    std::unique_ptr<MeshFixture> fixture = text.empty() ? nullptr : compileMeshFixture(text, error);
    if (!fixture) {
        // Marks the test as failed but lets it run on, so a caller must check the result for null
        // before using it. An empty file is reported as one that cannot be read.
        ADD_FAILURE() << "fixture " << name << ": " << (text.empty() ? "cannot be read" : error);
    }
    return fixture;
}
