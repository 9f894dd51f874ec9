#pragma once
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/RasterDevice.h"

namespace bench {

/// A device trace drawn again through Mesa's llvmpipe (OSMesa, 5-6-5 colour, 16-bit depth): each call under
/// OpenGL's fixed-function equivalents of the render states, texture stage, texture and viewport it was
/// recorded with. Screen pixels become clip space with our pixel centres at integer coordinates and w
/// restoring perspective; table fog runs on the eye depth, vertex fog on the specular alpha.
class MesaReplay {
public:
    MesaReplay(int width, int height);
    ~MesaReplay();
    MesaReplay(const MesaReplay&) = delete;
    MesaReplay& operator=(const MesaReplay&) = delete;

    bool ready() const { return open; }
    /// Uploads every texture the trace binds and turns its vertices into OpenGL's arrays (untimed). The
    /// trace's textures need to live only until this returns.
    void prepare(const std::vector<platform::RasterDevice::TracedDraw>& trace);
    /// Clears colour and depth, draws the prepared calls and waits until Mesa has finished.
    void draw();
    /// 5-6-5 pixels, top row first.
    std::vector<uint16_t> picture() const;

private:
    struct Call {
        GLenum mode = GL_TRIANGLES;
        GLint first = 0;
        GLsizei count = 0;
        GLuint texture = 0;
        platform::RenderStates states;
        platform::TextureStage stage;
        int viewX0 = 0, viewY0 = 0, viewX1 = 0, viewY1 = 0;
    };
    void apply(const Call& call, const Call* previous);
    void applyStage(const platform::TextureStage& stage, const platform::RenderStates& states);
    GLuint textureOf(const platform::Surface* surface);

    int width;
    int height;
    OSMesaContext context = nullptr;
    bool open = false;
    std::vector<uint16_t> buffer;
    std::vector<float> positions;
    std::vector<uint8_t> colours;
    std::vector<float> fogCoords;
    std::vector<float> uvs;
    std::vector<Call> calls;
    std::map<const platform::Surface*, GLuint> textures;
    std::map<GLuint, std::pair<GLint, GLint>> filters;  ///< each texture's minifying and magnifying filter
    using FogCoordPointer = void (*)(GLenum, GLsizei, const void*);
    FogCoordPointer fogCoordPointer = nullptr;
};

/// The share in percent of two 5-6-5 pictures' pixels whose every channel differs by at most one step.
double percentWithinOneStep(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b);

}  // namespace bench
