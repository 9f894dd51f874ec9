/*
 * Replays recorded draws of the raster device through OpenGL into a 16-bit picture in memory and
 * measures how closely two such pictures agree. The constructor ties an OSMesa context to the
 * picture buffer; prepare turns a trace into shared vertex arrays and a list of calls; draw runs
 * through that list, and apply changes only what differs from the call before. Prepare has to run
 * before draw for anything to appear, and the arrays must stay untouched between them. Textures
 * and their filter settings are kept from one trace to the next.
 */
#include "bench/terrain/MesaReplay.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

using platform::BlendFactor;
using platform::CompareFunc;
using platform::FogMode;
using platform::TextureArg;
using platform::TextureFilter;
using platform::TextureOp;

// Serves the depth test and the alpha test alike. The switch has no default, so a compiler can
// warn of a missing enumerator; the return after it answers for values outside the list.
GLenum compareOf(CompareFunc f) {
    switch (f) {
        case CompareFunc::Never:
            return GL_NEVER;
        case CompareFunc::Less:
            return GL_LESS;
        case CompareFunc::Equal:
            return GL_EQUAL;
        case CompareFunc::LessEqual:
            return GL_LEQUAL;
        case CompareFunc::Greater:
            return GL_GREATER;
        case CompareFunc::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunc::GreaterEqual:
            return GL_GEQUAL;
        case CompareFunc::Always:
            return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

GLenum blendOf(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero:
            return GL_ZERO;
        case BlendFactor::One:
            return GL_ONE;
        case BlendFactor::SrcColour:
            return GL_SRC_COLOR;
        case BlendFactor::InvSrcColour:
            return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha:
            return GL_SRC_ALPHA;
        case BlendFactor::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestColour:
            return GL_DST_COLOR;
        case BlendFactor::InvDestColour:
            return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// Names the inputs of OpenGL's texture combiner. Factor becomes the constant colour, which
// applyStage loads from the render states.
GLenum sourceOf(TextureArg a) {
    switch (a) {
        case TextureArg::Diffuse:
            return GL_PRIMARY_COLOR;
        case TextureArg::Current:
            return GL_PREVIOUS;  // the first stage's current colour is the diffuse
        case TextureArg::Texture:
            return GL_TEXTURE;
        case TextureArg::Factor:
            return GL_CONSTANT;
    }
    return GL_PRIMARY_COLOR;
}

GLenum modeOf(platform::Primitive p) {
    switch (p) {
        case platform::Primitive::TriangleList:
            return GL_TRIANGLES;
        case platform::Primitive::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case platform::Primitive::TriangleFan:
            return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Neither answer uses mipmaps, which fits textureOf, as it uploads level 0 only.
GLint filterOf(TextureFilter f) {
    return f == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
}

void setEnabled(GLenum what, bool on) {
    if (on) {
        glEnable(what);
    } else {
        glDisable(what);
    }
}

}  // namespace

// If a step fails, open stays false, and prepare and draw then return without touching OpenGL.
MesaReplay::MesaReplay(int w, int h)
    : width(w), height(h), buffer(static_cast<size_t>(w) * static_cast<size_t>(h)) {
    // Asks for 16 bits of depth and no stencil or accumulation buffer.
    context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    // OpenGL draws straight into the buffer's memory, so the vector must not be resized while the
    // context is in use.
    if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_SHORT_5_6_5, width, height)) {
        return;
    }
    // Fetched by name at run time and cast to its real signature, since the lookup returns a
    // generic function pointer. It needs the context made current above.
    fogCoordPointer = reinterpret_cast<FogCoordPointer>(OSMesaGetProcAddress("glFogCoordPointer"));
    if (!fogCoordPointer) {
        return;
    }
    open = true;
    std::fprintf(stderr, "GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Dithering would shift the low bits of the 5-6-5 colours by position and disturb a comparison
    // of pictures.
    glDisable(GL_DITHER);
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    // Fog follows the value given with each vertex instead of the fragment's depth; prepare
    // decides what that value is.
    glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_FOG_COORD_ARRAY);
    // Set once for all draws: applyStage fills in the combiner's inputs and relies on this mode.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
}

MesaReplay::~MesaReplay() {
    if (open) {
        // The textures belong to the context, so they are deleted while it still exists.
        for (const auto& [surface, name] : textures) {
            glDeleteTextures(1, &name);
        }
    }
    if (context) {
        OSMesaDestroyContext(context);
    }
}

// Uploads a surface at its first use and afterwards answers from the map. The key is the address,
// so a surface must keep its address and its pixels as long as this object is in use. No surface,
// or an empty one, gives 0, OpenGL's name for no texture.
GLuint MesaReplay::textureOf(const platform::Surface* surface) {
    if (!surface || surface->empty()) {
        return 0;
    }
    auto found = textures.find(surface);
    if (found != textures.end()) {
        return found->second;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // OpenGL's default minifying filter wants mipmaps, and with level 0 alone the texture would be
    // incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Mirrors the filters just set, so that apply can tell without asking OpenGL whether they must
    // change.
    filters[name] = {GL_NEAREST, GL_NEAREST};
    // The row length is counted in pixels and lets rows be longer than the visible width. It is
    // put back to 0 afterwards, since it is global to the context.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch);
    // Each 16-bit pixel holds alpha in the top bit, then red, green and blue with five bits each;
    // the internal format keeps that one alpha bit.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5_A1, surface->width, surface->height, 0, GL_BGRA,
                 GL_UNSIGNED_SHORT_1_5_5_5_REV, surface->pixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    textures.emplace(surface, name);
    return name;
}

void MesaReplay::prepare(const std::vector<platform::RasterDevice::TracedDraw>& trace) {
    positions.clear();
    colours.clear();
    fogCoords.clear();
    uvs.clear();
    calls.clear();
    if (!open) {
        return;
    }
    for (const platform::RasterDevice::TracedDraw& d : trace) {
        // Fewer than three vertices make no triangle, and a count of 0 would break the division
        // for the stride.
        if (d.count < 3) {
            continue;
        }
        Call call;
        call.mode = modeOf(d.type);
        // Two floats are stored per vertex, so half the size is the number of vertices so far:
        // after 6 vertices it is 12 / 2 = 6.
        call.first = static_cast<GLint>(uvs.size() / 2);
        call.count = d.count;
        call.texture = textureOf(d.texture);
        call.states = d.states;
        call.stage = d.stage;
        call.viewX0 = d.viewX0;
        call.viewY0 = d.viewY0;
        call.viewX1 = d.viewX1;
        call.viewY1 = d.viewY1;
        const bool tableFog = d.states.fogTableMode != FogMode::None;
        // Floats per vertex: 28 floats for 4 vertices give 7, namely four for the position, one
        // for the diffuse colour and two for the texture.
        const size_t stride = d.data.size() / static_cast<size_t>(d.count);
        for (int i = 0; i < d.count; ++i) {
            const float* v = d.data.data() + stride * static_cast<size_t>(i);
            // The optional fields follow the four position floats in a fixed order, and the index
            // moves on only past those present, so the checks below must keep that order.
            size_t at = 4;
            uint32_t diffuse = 0xFFFFFFFFu, specular = 0;
            if (d.layout & platform::kVertexDiffuse) {
                // The colour's bits sit in a float's place; they are copied as they are, because
                // converting the float would change them.
                std::memcpy(&diffuse, v + at++, sizeof diffuse);
            }
            if (d.layout & platform::kVertexSpecular) {
                std::memcpy(&specular, v + at++, sizeof specular);
            }
            float u = 0.0f, t = 0.0f;
            if (d.layout & platform::kVertexTexture) {
                u = v[at];
                t = v[at + 1];
            }
            // The fourth float is 1/w. A zero there would divide by zero, so w then becomes 1.
            const float w = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
            // Turns pixels into the range -1 to 1, with half a pixel added so that whole
            // coordinates fall on pixel centres: x = 0 at width 640 gives 0.5 / 640 * 2 - 1 =
            // -0.998. The next line turns y over, as OpenGL's runs upwards.
            const float nx = (v[0] + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
            const float ny = 1.0f - (v[1] + 0.5f) / static_cast<float>(height) * 2.0f;
            // OpenGL divides by w again, so the coordinates are multiplied by it first. Passing w
            // keeps colours and textures in perspective. Depth goes from 0..1 to -1..1, so 0.25
            // becomes -0.5.
            positions.insert(positions.end(), {nx * w, ny * w, (v[2] * 2.0f - 1.0f) * w, w});
            // Reorders alpha, red, green, blue into red, green, blue, alpha: 0x80FF4020 becomes
            // 255, 64, 32, 128.
            colours.insert(colours.end(),
                           {static_cast<uint8_t>(diffuse >> 16), static_cast<uint8_t>(diffuse >> 8),
                            static_cast<uint8_t>(diffuse), static_cast<uint8_t>(diffuse >> 24)});
            // With table fog w is the distance and OpenGL works out the factor. Otherwise the
            // specular's top byte is the factor: 128 gives 128 / 255 = 0.50.
            fogCoords.push_back(tableFog ? w : static_cast<float>(specular >> 24) / 255.0f);
            uvs.insert(uvs.end(), {u, t});
        }
        calls.push_back(call);
    }
    // The pointers are set only after the last vertex is stored, because a growing vector moves
    // its data and would leave them dangling.
    glVertexPointer(4, GL_FLOAT, 0, positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    glTexCoordPointer(2, GL_FLOAT, 0, uvs.data());
    fogCoordPointer(GL_FLOAT, 0, fogCoords.data());
}

void MesaReplay::applyStage(const platform::TextureStage& stage, const platform::RenderStates& states) {
    // With texturing off the fragment keeps its interpolated vertex colour, so the combiner and
    // the factor need no values.
    if (stage.colourOp == TextureOp::Disable) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    const auto combine = [](GLenum which, GLenum source0, GLenum source1, TextureOp op, TextureArg a1,
                            TextureArg a2) {
        if (op == TextureOp::Modulate) {
            glTexEnvi(GL_TEXTURE_ENV, which, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, source0, static_cast<GLint>(sourceOf(a1)));
            glTexEnvi(GL_TEXTURE_ENV, source1, static_cast<GLint>(sourceOf(a2)));
        } else {
            glTexEnvi(GL_TEXTURE_ENV, which, GL_REPLACE);
            // Replace reads only the first source, so the chosen argument always goes there. Any
            // operation other than the two selections falls back to the diffuse colour.
            const TextureArg a = op == TextureOp::SelectArg1   ? a1
                                 : op == TextureOp::SelectArg2 ? a2
                                                               : TextureArg::Diffuse;
            glTexEnvi(GL_TEXTURE_ENV, source0, static_cast<GLint>(sourceOf(a)));
        }
    };
    combine(GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, stage.colourOp, stage.colourArg1, stage.colourArg2);
    combine(GL_COMBINE_ALPHA, GL_SRC0_ALPHA, GL_SRC1_ALPHA, stage.alphaOp, stage.alphaArg1, stage.alphaArg2);
    const uint32_t f = states.textureFactor;
    const GLfloat factor[4] = {static_cast<float>((f >> 16) & 0xFF) / 255.0f,
                               static_cast<float>((f >> 8) & 0xFF) / 255.0f,
                               static_cast<float>(f & 0xFF) / 255.0f, static_cast<float>(f >> 24) / 255.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
}

// Sets up OpenGL for one call. A null previous, as for the first call of a picture, makes every
// group be set whatever the last picture left behind.
void MesaReplay::apply(const Call& call, const Call* previous) {
    const platform::RenderStates& st = call.states;
    if (!previous || !(previous->states == st)) {
        setEnabled(GL_DEPTH_TEST, st.zEnable);
        glDepthMask(st.zWrite ? GL_TRUE : GL_FALSE);
        glDepthFunc(compareOf(st.zFunc));
        // Screen rows run down and OpenGL's up: a turn that is clockwise on our screen is OpenGL's front.
        setEnabled(GL_CULL_FACE, st.cull != platform::CullMode::None);
        glCullFace(st.cull == platform::CullMode::Clockwise ? GL_FRONT : GL_BACK);
        glShadeModel(st.shade == platform::ShadeMode::Flat ? GL_FLAT : GL_SMOOTH);
        setEnabled(GL_BLEND, st.alphaBlend);
        glBlendFunc(blendOf(st.srcBlend), blendOf(st.destBlend));
        setEnabled(GL_ALPHA_TEST, st.alphaTest);
        // The reference is a byte and OpenGL expects 0 to 1: 128 becomes 0.502.
        glAlphaFunc(compareOf(st.alphaFunc), static_cast<float>(st.alphaRef) / 255.0f);
        setEnabled(GL_FOG, st.fogEnable);
        const uint32_t c = st.fogColour;
        const GLfloat fogColour[4] = {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                                      static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                                      static_cast<float>(c & 0xFF) / 255.0f, 1.0f};
        glFogfv(GL_FOG_COLOR, fogColour);
        if (st.fogTableMode == FogMode::None) {
            // The specular alpha is the fog factor itself: linear from 1 (no fog) to 0.
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, 1.0f);
            glFogf(GL_FOG_END, 0.0f);
        } else {
            glFogi(GL_FOG_MODE, st.fogTableMode == FogMode::Linear ? GL_LINEAR
                                : st.fogTableMode == FogMode::Exp  ? GL_EXP
                                                                   : GL_EXP2);
            glFogf(GL_FOG_START, st.fogStart);
            glFogf(GL_FOG_END, st.fogEnd);
            glFogf(GL_FOG_DENSITY, st.fogDensity);
        }
    }
    // The texture factor is stored with the render states but used by the stage. Without the last
    // test, a draw that changed only the factor would keep the old constant colour.
    if (!previous || !(previous->stage == call.stage) || previous->states.textureFactor != st.textureFactor) {
        applyStage(call.stage, st);
    }
    if (!previous || previous->texture != call.texture) {
        glBindTexture(GL_TEXTURE_2D, call.texture);
    }
    // Filters belong to the texture in OpenGL, not to the stage, so they are compared per texture.
    // The texture has to be bound by now, as the calls below act on the bound one.
    if (call.texture != 0) {
        const std::pair<GLint, GLint> wanted{filterOf(call.stage.minFilter), filterOf(call.stage.magFilter)};
        std::pair<GLint, GLint>& has = filters[call.texture];
        if (has != wanted) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted.first);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted.second);
            has = wanted;
        }
    }
    if (!previous || previous->viewX0 != call.viewX0 || previous->viewY0 != call.viewY0 ||
        previous->viewX1 != call.viewX1 || previous->viewY1 != call.viewY1) {
        // OpenGL measures from the bottom edge: in a picture 480 high, a view from row 100 to 300
        // starts at 480 - 300 = 180 and is 200 high.
        glScissor(call.viewX0, height - call.viewY1, call.viewX1 - call.viewX0, call.viewY1 - call.viewY0);
    }
}

void MesaReplay::draw() {
    if (!open) {
        return;
    }
    // Clearing obeys the scissor and the depth mask, which still stand as the last call of the
    // previous picture left them. Both are opened first, or parts of the old picture or depth
    // would remain.
    glScissor(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const Call* previous = nullptr;
    for (const Call& call : calls) {
        apply(call, previous);
        glDrawArrays(call.mode, call.first, call.count);
        previous = &call;
    }
    // Waits until all drawing is done, so the buffer holds the full picture and a timing of draw
    // includes the work.
    glFinish();
}

double percentWithinOneStep(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    // Pixels beyond the shorter picture are ignored, and an empty one gives 0 percent.
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) {
        return 0.0;
    }
    size_t alike = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto near = [&](int shift, int mask) {
            return std::abs((a[i] >> shift & mask) - (b[i] >> shift & mask)) <= 1;
        };
        // All three channels must be within one step of their own scale: red 10 against 11 passes,
        // while green 20 against 22 rejects the pixel.
        alike += near(11, 0x1F) && near(5, 0x3F) && near(0, 0x1F) ? 1 : 0;
    }
    return 100.0 * static_cast<double>(alike) / static_cast<double>(n);
}

// Returns a copy with the top row first. OpenGL stores the bottom row first, so at height 480 row
// 0 is taken from row 479 of the buffer.
std::vector<uint16_t> MesaReplay::picture() const {
    std::vector<uint16_t> rows(buffer.size());
    for (int y = 0; y < height; ++y) {
        std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(height - 1 - y) * width, width,
                    rows.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    return rows;
}

}  // namespace bench
