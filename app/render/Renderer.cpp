/*
 * Draws one frame plan per call with OpenGL: a sun shadow map, the opaque batches first as depth
 * and then as colour, the sky, the blended batches and flat quads, with an optional smoothing pass
 * at the end. The model matrices of the whole plan go into one instance buffer before the first
 * draw, and each pass finds a batch's run there by its offset. Programs, meshes, patterns and
 * image files are built when first needed and kept in caches. The passes share a record of what is
 * bound to skip repeated GL calls, so code that binds around it has to reset it. A GL context must
 * be current from creation to destruction.
 */
#include "app/render/Renderer.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "app/render/Gl.h"
#include "app/render/MeshBuilder.h"
#include "app/render/Patterns.h"
#include "app/render/Sky.h"
#include "platform/Log.h"

namespace app::render {

namespace {

// One vertex attribute of the bound buffer; bytes (colours) are read as 0..1.
void vertexAttribute(GLuint index, GLint count, GLenum type, size_t stride, size_t offset) {
    // The pointer call stores the buffer now bound to GL_ARRAY_BUFFER in the bound vertex array,
    // so both have to be bound before this runs. Refilling the same buffer later with glBufferData
    // needs no new layout.
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, type, type == GL_FLOAT ? GL_FALSE : GL_TRUE, GLsizei(stride),
                          reinterpret_cast<void*>(offset));
}

// A linked program with its uniform locations looked up once by name. A name the linked program
// does not use yields -1, which is cached too, and glUniform calls ignore -1; that lets one block
// of uniform code serve programs built with different features.
struct Program {
    GLuint id = 0;
    uint64_t frame = 0;  // the frame whose uniforms it holds
    std::unordered_map<std::string, GLint> locations;
    GLint operator[](const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        return locations[name] = glGetUniformLocation(id, name);
    }
};

// Returns the shader's name, or 0 with the driver's log in error. The log is cut to the 2048 byte
// buffer, and a failed shader object is deleted here, so the caller has nothing to free.
GLuint compileShader(GLenum kind, const std::string& src, const char* label, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader ") + label + (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                ": " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages with the same defines and links them into p.id. False comes with a message
// in error that names the stage at fault or the link.
bool linkWith(Program& p, GlslDialect d, const char* vs, const char* fs,
              const std::vector<std::string>& defines, const char* label, std::string& error) {
    GLuint v =
        compileShader(GL_VERTEX_SHADER, shaderSource(d, ShaderStage::Vertex, vs, defines), label, error);
    if (!v) return false;
    GLuint f =
        compileShader(GL_FRAGMENT_SHADER, shaderSource(d, ShaderStage::Fragment, fs, defines), label, error);
    if (!f) {
        glDeleteShader(v);
        return false;
    }
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // Deleting attached shaders just marks them: GL frees them once the program goes, so the
    // destructor has programs alone to delete.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        error = std::string("shader ") + label + " (link): " + log;
        return false;
    }
    return true;
}

bool link(Program& p, GlslDialect d, const char* vs, const char* fs, const char* label, std::string& error) {
    return linkWith(p, d, vs, fs, {}, label, error);
}

// Per-pass GPU times, printed every 100 frames when NANADAY_RENDER_PROFILE is set. Each mark
// waits for the GPU, so it slows the frame: a tool for finding where the time goes.
class PassProfile {
public:
    // The environment is read once, at construction. With the variable unset, begin, mark and end
    // return without touching the GPU.
    PassProfile() : on_(std::getenv("NANADAY_RENDER_PROFILE") != nullptr) {}
    void begin() {
        if (on_) last_ = now();
    }
    // Charges the time since the previous mark (or begin) to the given pass, so marks must come in
    // drawing order. The index has to stay within 0 to 4, the slots of sums_, which end() prints
    // in that order.
    void mark(int pass) {
        if (!on_) return;
        double t = now();
        sums_[size_t(pass)] += t - last_;
        last_ = t;
    }
    void end(const RenderStats& st) {
        // The times are averages over the 100 frames, while the counts come from the stats of the
        // last frame alone.
        if (!on_ || ++frames_ < 100) return;
        std::fprintf(stderr,
                     "render ms per frame: shadow %.2f, opaque %.2f, sky %.2f, transparent and quads %.2f, "
                     "smoothing %.2f; "
                     "%d draws, %d shadow draws, %d instances, %d state changes, %d triangles\n",
                     sums_[0] / frames_, sums_[1] / frames_, sums_[2] / frames_, sums_[3] / frames_,
                     sums_[4] / frames_, st.drawCalls, st.shadowDrawCalls, st.instances, st.stateChanges,
                     st.triangles);
        sums_ = {};
        frames_ = 0;
    }

private:
    static double now() {
        // GL calls return before the GPU has done the work; without this wait the clock would
        // measure how long it takes to queue commands.
        glFinish();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool on_;
    double last_ = 0;
    std::array<double, 5> sums_{};
    int frames_ = 0;
};

// Bits that combine into the key of a scene program: a shiny surface in a frame with shadows has 4
// + 64 = 68. Each feature bit has a matching define in sceneProgram, so a new one must be added in
// both places and set in materialFeatures.
enum Feature : unsigned {
    kPattern = 1,
    kTexture = 2,
    kSpecular = 4,
    kDoubleSided = 8,
    kShadow = 64,
    kPoints = 128,
    kLargeBit = 1u << 31,  // not a feature: sorts large batches after the rest
};

// Plain GL names without a destructor: copies share the same objects, and pruneMeshes or the
// renderer's destructor deletes them.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

// The layout is described to GL by offset in init, so a changed field needs its attribute call
// changed as well. The kind tells the quad shader what it draws: 0 a glyph, 1 a label's badge, 2 a
// beam, 3 a sprite, 4 a sky disc.
struct QuadVertex {
    glm::vec3 position;
    glm::vec2 uv;
    uint8_t color[4];
    float kind;
};

void colorBytes(const glm::vec4& c, uint8_t out[4]) {
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp comes first
    // because converting a float outside the byte's range is undefined; 1.2 becomes 1 and ends as
    // 255.
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Linear to sRGB display colour, as the sky grid encodes it, so fog meets the horizon exactly.
glm::vec3 displayColor(const glm::vec3& linear) {
    // The short linear stretch near black joins the power curve at 0.0031308, where both give
    // about 0.04. A linear 0.5 comes out near 0.735.
    auto f = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    };
    return {f(linear.x), f(linear.y), f(linear.z)};
}

class GlRenderer final : public Renderer {
public:
    bool init(GlslDialect d, std::string& error) {
        dialect_ = d;
        // The program without features is built first, since useProgram falls back to it when a
        // richer one does not compile. Its failure makes init fail.
        if (!sceneProgram(0) ||
            !link(shadow_, d, shaders::shadowVertex, shaders::shadowFragment, "shadow", error) ||
            !link(sky_, d, shaders::colorVertex, shaders::colorFragment, "sky", error) ||
            !link(quad_, d, shaders::quadVertex, shaders::quadFragment, "quad", error)) {
            // sceneProgram reports through programError_ while link writes to error, so the
            // message is fetched from whichever was filled.
            if (error.empty()) error = programError_;
            return false;
        }
        // Sampler uniforms are written to the program in use and stay with it, so setting the
        // texture unit once is enough. drawQuads binds to this same unit 0.
        glUseProgram(quad_.id);
        glUniform1i(quad_["uTexture"], 0);
        glUseProgram(0);

        // The enum's value is the index into primitives_, which has five slots; a new shape needs
        // a larger array and an entry in this list.
        for (auto shape :
             {engine::PrimitiveShape::Box, engine::PrimitiveShape::Sphere, engine::PrimitiveShape::Capsule,
              engine::PrimitiveShape::Cylinder, engine::PrimitiveShape::Plane})
            primitives_[size_t(shape)] = upload(primitiveMesh(shape));
        glGenBuffers(1, &instanceBuffer_);
        glGenVertexArrays(1, &emptyVao_);

        // The quads' vertex layout.
        glGenVertexArrays(1, &quadVao_);
        glGenBuffers(1, &quadBuffer_);
        glBindVertexArray(quadVao_);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
        vertexAttribute(0, 3, GL_FLOAT, sizeof(QuadVertex), offsetof(QuadVertex, position));
        vertexAttribute(1, 2, GL_FLOAT, sizeof(QuadVertex), offsetof(QuadVertex, uv));
        vertexAttribute(2, 4, GL_UNSIGNED_BYTE, sizeof(QuadVertex), offsetof(QuadVertex, color));
        vertexAttribute(3, 1, GL_FLOAT, sizeof(QuadVertex), offsetof(QuadVertex, kind));
        // The sky grid's vertex layout.
        glGenVertexArrays(1, &skyVao_);
        glGenBuffers(1, &skyBuffer_);
        glBindVertexArray(skyVao_);
        glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
        vertexAttribute(0, 3, GL_FLOAT, sizeof(SkyVertex), offsetof(SkyVertex, ndc));
        vertexAttribute(1, 4, GL_UNSIGNED_BYTE, sizeof(SkyVertex), offsetof(SkyVertex, color));
        glBindVertexArray(0);

        // A single white texel lets beams, badges and sky discs go through the same textured quad
        // program as glyphs and sprites.
        uint8_t white[4] = {255, 255, 255, 255};
        white_ = texture2D(1, 1, white, false, false);
        // Used by patternTexture for a pattern that has no image or whose value lies past the
        // table.
        uint8_t neutral[4] = {0, 128, 0, 255};
        neutralPattern_ = texture2D(1, 1, neutral, false, true);

        // The sun's shadow map: depth compared in the sampler, filtered for soft edges. Sixteen
        // bits and a thousand texels a side keep it in the CPU's cache under software GL, where
        // its reads are most of a frame's cost.
        glGenTextures(1, &shadowMap_);
        glBindTexture(GL_TEXTURE_2D, shadowMap_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
        // This framebuffer has depth alone. Its draw and read buffers are set to none because GL
        // may otherwise call it incomplete for lacking a colour attachment; the setting is kept in
        // the framebuffer object.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            error = "the shadow map framebuffer is incomplete";
            return false;
        }
        return true;
    }

    // The GL context has to be current here. GL ignores the name 0 when deleting, so this also
    // works after an init that stopped halfway and for things that were not built, such as the
    // smoothing program or the off-screen picture.
    ~GlRenderer() override {
        auto del = [](GpuMesh& m) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        };
        for (auto& m : primitives_) del(m);
        for (auto& [k, e] : meshes_)
            for (auto& m : e.parts) del(m);
        for (auto& [k, t] : files_) glDeleteTextures(1, &t.id);
        for (GLuint t : patterns_) glDeleteTextures(1, &t);
        GLuint textures[] = {white_, neutralPattern_, shadowMap_, colorTexture_};
        glDeleteTextures(4, textures);
        glDeleteRenderbuffers(1, &depthBuffer_);
        glDeleteFramebuffers(1, &sceneFbo_);
        glDeleteFramebuffers(1, &shadowFbo_);
        glDeleteBuffers(1, &instanceBuffer_);
        glDeleteBuffers(1, &quadBuffer_);
        glDeleteVertexArrays(1, &quadVao_);
        glDeleteVertexArrays(1, &emptyVao_);
        glDeleteVertexArrays(1, &skyVao_);
        glDeleteBuffers(1, &skyBuffer_);
        for (auto& [k, p] : scenePrograms_) glDeleteProgram(p.id);
        for (Program* p : {&shadow_, &sky_, &quad_, &fxaa_}) glDeleteProgram(p->id);
    }

    RenderStats stats() const override { return stats_; }

    // Gives other code the same cached texture the passes use. The renderer keeps ownership of the
    // name; 0 means there is no file or it could not be read.
    unsigned texture(const engine::Texture& t, const std::string& folder) override {
        return fileTexture(&t, folder);
    }

    // The smoothing pass is compiled when first wanted: a software GL keeps every program's code.
    void setSmoothing(bool on) override {
        if (on && !fxaa_.id) {
            std::string error;
            if (!link(fxaa_, dialect_, shaders::fxaaVertex, shaders::fxaaFragment, "fxaa", error)) {
                engine::Log::error("Renderer: " + error + "; edges stay unsmoothed");
                // A failed link leaves an id behind. Clearing it makes a later setSmoothing(true)
                // try again, and the early return keeps smoothing_ off, so render does not pick
                // the off-screen path without a program.
                glDeleteProgram(fxaa_.id);
                fxaa_.id = 0;
                return;
            }
            glUseProgram(fxaa_.id);
            glUniform1i(fxaa_["uScene"], 0);
            glUseProgram(0);
        }
        smoothing_ = on;
    }
    bool smoothing() const override { return smoothing_; }

    void setShadowQuality(int quality) override {
        // 0 turns shadows off in render but keeps the full-size map, 1 halves the map's side and 2
        // uses it whole. Values outside are clamped, so 5 means 2.
        shadowQuality_ = std::clamp(quality, 0, 2);
        // Low draws the map at half the texels a side: a quarter of its cost, softer edges.
        int size = shadowQuality_ == 1 ? kShadowMapSize / 2 : kShadowMapSize;
        // Going from 0 to 2 keeps the size and reallocates nothing. On a real change the same
        // texture name gets new storage, so its filter settings and its place in the shadow
        // framebuffer remain. shadowSize_ must change with it, as the shadow viewport and the
        // normal offset are computed from it.
        if (size == shadowSize_ || !shadowMap_) return;
        shadowSize_ = size;
        glBindTexture(GL_TEXTURE_2D, shadowMap_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    int shadowQuality() const override { return shadowQuality_; }

    void render(const FramePlan& plan, const TextShaper* text, int width, int height, float time,
                unsigned target) override {
        stats_ = {};
        // Counting starts at 1, so a freshly linked program, whose frame is 0, differs from the
        // current frame and receives its uniforms.
        ++frame_;
        // A minimised window can report a size of 0; at least one pixel keeps the texel size
        // passed to the smoothing shader finite.
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (smoothing_) ensureSceneTarget(width, height);
        // Both run before the first draw: the passes read offsets_, and pruning may delete vertex
        // arrays whose names GL can hand out again. Each pass resets boundVao_ afterwards, so a
        // reused name is not taken for one already bound.
        uploadInstances(plan);
        pruneMeshes();

        // State is set in full because other drawing may have changed it between frames. The depth
        // mask matters even for the clear below, which leaves depth untouched while the mask is
        // off.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        // Less-or-equal is required twice: the colour pass redraws surfaces at the depth already
        // stored, and the sky lies exactly at the cleared depth of 1.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);  // left-handed world: faces wound for it turn clockwise on screen

        profile_.begin();
        // Decided once per frame and read again by materialFeatures, so the map is sampled just in
        // frames that have drawn it.
        shadowsOn_ =
            shadowQuality_ > 0 && plan.hasCamera && plan.shadow.enabled && !plan.shadowCasters.empty();
        if (shadowsOn_) shadowPass(plan);
        profile_.mark(0);

        // With smoothing the picture is drawn off screen first; without, straight into the target.
        glBindFramebuffer(GL_FRAMEBUFFER, smoothing_ ? sceneFbo_ : target);
        glViewport(0, 0, width, height);
        glm::vec3 fog = displayColor(plan.fogColor);
        glClearColor(fog.x, fog.y, fog.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (plan.hasCamera) {
            // Points at the caller's plan and is meant for use during this call alone.
            // materialFeatures, useProgram and materialUniforms read it, so it must be set before
            // any scene pass.
            framePlan_ = &plan;
            frameTime_ = time;
            // The order matters: opaque surfaces fill the depth buffer, the sky takes the pixels
            // they left, and blended things come after both because they mix with the colour
            // already there.
            mainPass(plan);
            profile_.mark(1);
            skyPass(plan);
            profile_.mark(2);
            transparentPass(plan);
            quadPass(plan, text);
            profile_.mark(3);
        }
        // Without the depth test the full-screen triangle below cannot be rejected, and the caller
        // gets these three switches off whether or not smoothing runs.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);

        if (smoothing_) {
            // Edges smoothed into the target.
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glViewport(0, 0, width, height);
            glUseProgram(fxaa_.id);
            glUniform2f(fxaa_["uTexel"], 1.0f / float(width), 1.0f / float(height));
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, colorTexture_);
            // The draw feeds no attributes, yet core GL demands a bound vertex array, hence an
            // empty one.
            glBindVertexArray(emptyVao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.drawCalls;
            glBindVertexArray(0);
            glUseProgram(0);
        }
        // In a frame without a camera marks 1 to 3 are skipped, so this one also takes in the time
        // of the clear.
        profile_.mark(4);
        profile_.end(stats_);
        // Reading the error can make the driver wait, so it is done for one frame. GL holds an
        // error until it is read, so the one reported may have been raised earlier, during init
        // for example.
        if (!checkedErrors_) {
            checkedErrors_ = true;
            if (GLenum e = glGetError(); e != GL_NO_ERROR)
                engine::Log::warning("Renderer: GL error " + std::to_string(e) + " in the first frame");
        }
    }

private:
    // Builds a vertex array with its own vertex and index buffers from CPU data. Empty data gives
    // an indexCount of 0, which drawBatch skips.
    GpuMesh upload(const MeshData& data) {
        GpuMesh m;
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(Vertex)), data.vertices.data(),
                     GL_STATIC_DRAW);
        vertexAttribute(0, 3, GL_FLOAT, sizeof(Vertex), offsetof(Vertex, position));
        vertexAttribute(1, 3, GL_FLOAT, sizeof(Vertex), offsetof(Vertex, normal));
        vertexAttribute(2, 2, GL_FLOAT, sizeof(Vertex), offsetof(Vertex, uv));
        vertexAttribute(3, 4, GL_UNSIGNED_BYTE, sizeof(Vertex), offsetof(Vertex, color));
        // Locations 4 to 7 take the four columns of the model matrix and advance once per
        // instance. Their pointers are missing here; bindInstances must supply them before a draw.
        for (GLuint i = 4; i < 8; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribDivisor(i, 1);
        }
        // The index buffer binding is part of the vertex array, so it is bound while m.vao is, and
        // the array is released before anything else can bind an index buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        m.indexCount = GLsizei(data.indices.size());
        return m;
    }

    // Expects tightly packed rows of four bytes per texel, and the caller owns the returned name.
    // Without mipmaps the minifying filter must not ask for them, or GL treats the texture as
    // incomplete.
    GLuint texture2D(int w, int h, const uint8_t* rgba, bool mipmaps, bool repeat) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        return t;
    }

    // Two channels, mipmapped, the nearest mip level filtered: a pattern tap reads four texels
    // (software GL pays for each).
    GLuint patternTexture2D(const PatternImage& img) {
        // Keeps the red and green of each texel: texel 5 has its bytes at 20 and 21 in the image
        // and at 10 and 11 here.
        std::vector<uint8_t> rg(size_t(img.size) * size_t(img.size) * 2);
        for (size_t i = 0; i < rg.size() / 2; ++i)
            rg[i * 2] = img.rgba[i * 4], rg[i * 2 + 1] = img.rgba[i * 4 + 1];
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // Rows are two bytes per texel, so an odd width gives a length that is not a multiple of
        // four. GL's default alignment of 4 would then read padding that is not there and skew the
        // image.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, img.size, img.size, 0, GL_RG, GL_UNSIGNED_BYTE, rg.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glGenerateMipmap(GL_TEXTURE_2D);
        return t;
    }

    // Finds the GPU copy of a batch's geometry, uploading all parts of a mesh the first time one
    // of them is drawn. The pointer leads into the cache and holds until pruneMeshes drops the
    // entry, which happens before the passes of a frame.
    const GpuMesh* meshFor(const Batch& b) {
        if (!b.mesh.mesh) return &primitives_[size_t(b.mesh.shape)];
        auto it = meshes_.find(b.mesh.mesh);
        if (it == meshes_.end()) {
            MeshEntry e;
            e.asset = b.meshAsset;
            for (size_t i = 0; i < b.mesh.mesh->parts.size(); ++i) {
                std::string error;
                MeshData data = meshPartData(b.mesh.mesh->parts[i], error);
                if (!error.empty())
                    engine::Log::error("Mesh \"" + b.mesh.mesh->name + "\": " + error +
                                       "; the part is not drawn");
                // A part with an error still gets an entry, so indices here keep matching the
                // parts of the asset.
                e.parts.push_back(upload(data));
            }
            it = meshes_.emplace(b.mesh.mesh, std::move(e)).first;
        }
        size_t part = size_t(b.mesh.part);
        // A part index past the end gives null, and drawBatch then draws nothing.
        return part < it->second.parts.size() ? &it->second.parts[part] : nullptr;
    }

    // Meshes whose asset nothing else holds any more go, so a freed address is never mistaken
    // for a new mesh.
    void pruneMeshes() {
        // Looks once in 120 frames, as walking the cache each frame would be wasted work. The
        // entry's own reference counts as one, so a count of 1 means the cache is the last holder.
        if (++pruneCountdown_ < 120) return;
        pruneCountdown_ = 0;
        for (auto it = meshes_.begin(); it != meshes_.end();) {
            if (it->second.asset.use_count() <= 1) {
                for (auto& m : it->second.parts) {
                    glDeleteVertexArrays(1, &m.vao);
                    glDeleteBuffers(1, &m.vbo);
                    glDeleteBuffers(1, &m.ibo);
                }
                it = meshes_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Patterns are made when first drawn. One without an image stores the neutral texture in its
    // slot, so makePattern is not run for it again.
    GLuint patternTexture(engine::MaterialPattern p) {
        size_t i = size_t(p);
        if (i >= patterns_.size()) return neutralPattern_;
        if (!patterns_[i]) {
            PatternImage img = makePattern(p);
            patterns_[i] = img.size ? patternTexture2D(img) : neutralPattern_;
        }
        return patterns_[i];
    }

    // Looks up an image by its full path, so two textures naming the same file share one GL
    // texture. A file is read once: changes on disk later are not picked up.
    GLuint fileTexture(const engine::Texture* t, const std::string& folder) {
        if (!t || t->file.empty()) return 0;
        std::string path = (std::filesystem::path(folder) / t->file).string();
        auto it = files_.find(path);
        if (it != files_.end()) return it->second.id;
        FileTexture f;
        int w = 0, h = 0, n = 0;
        // The last argument makes stb_image return four channels whatever the file holds, matching
        // the RGBA layout texture2D uploads; n receives the file's own count.
        unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (!px) {
            engine::Log::warning("Texture \"" + t->name + "\": cannot read " + path + " (" +
                                 (stbi_failure_reason() ? stbi_failure_reason() : "unknown reason") +
                                 "); drawing its material's colour");
        } else {
            f.id = texture2D(w, h, px, true, true);
            stbi_image_free(px);
        }
        // Failures are stored as well, with id 0. A missing file is therefore tried and logged
        // once, and its batches are drawn without the texture feature.
        files_.emplace(path, f);
        return f.id;
    }

    // Makes the off-screen picture and its depth buffer on first use and gives them new storage
    // when the size changes. The GL names stay the same, so the destructor deletes one set.
    void ensureSceneTarget(int w, int h) {
        if (sceneFbo_ && w == targetW_ && h == targetH_) return;
        if (!sceneFbo_) {
            glGenFramebuffers(1, &sceneFbo_);
            glGenTextures(1, &colorTexture_);
            glGenRenderbuffers(1, &depthBuffer_);
        }
        targetW_ = w, targetH_ = h;
        glBindTexture(GL_TEXTURE_2D, colorTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            engine::Log::error("Renderer: the " + std::to_string(w) + "x" + std::to_string(h) +
                               " picture framebuffer is incomplete");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Every model matrix of the frame in one buffer; each batch remembers where its run starts.
    void uploadInstances(const FramePlan& plan) {
        // offsets_ runs parallel to opaque, transparent and shadowCasters laid end to end, counted
        // in matrices. With opaque batches of 3 and 1 models, then a transparent one of 1, the
        // offsets are 0, 3 and 4, and the first caster starts at 5. Passes that use the later
        // lists add the sizes of the earlier ones, so this order must match theirs.
        instances_.clear();
        offsets_.clear();
        auto add = [&](const std::vector<Batch>& list) {
            for (const Batch& b : list) {
                offsets_.push_back(instances_.size());
                instances_.insert(instances_.end(), b.models.begin(), b.models.end());
            }
        };
        add(plan.opaque);
        add(plan.transparent);
        add(plan.shadowCasters);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // An empty frame still reserves room for one matrix, 64 bytes, so the buffer has storage.
        GLsizeiptr bytes = GLsizeiptr(std::max<size_t>(instances_.size(), 1) * sizeof(glm::mat4));
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr,
                     GL_STREAM_DRAW);  // a fresh store: no wait on last frame
        if (!instances_.empty())
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(instances_.size() * sizeof(glm::mat4)),
                            instances_.data());
    }

    // Aims the four matrix columns at a batch's run. For first = 3, column 2 starts at 3 * 64 + 2
    // * 16 = 224 bytes. The pointers belong to the vertex array bound now, so that of the mesh has
    // to be bound already.
    void bindInstances(size_t first) {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        for (GLuint i = 0; i < 4; ++i)
            glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<void*>(first * sizeof(glm::mat4) + i * sizeof(glm::vec4)));
    }

    // Draws all instances of a batch with the program in use. The caller chooses which counter
    // goes up, so shadow, depth and colour draws are counted apart.
    void drawBatch(const Batch& b, size_t firstInstance, int& calls) {
        const GpuMesh* m = meshFor(b);
        if (!m || m->indexCount == 0) return;
        if (m->vao != boundVao_) {
            glBindVertexArray(m->vao);
            boundVao_ = m->vao;
            ++stats_.stateChanges;
        }
        // Repeated even when the vertex array is unchanged, since two batches of the same mesh
        // have their matrices at different places.
        bindInstances(firstInstance);
        glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(b.models.size()));
        ++calls;
        // Summed over all passes: a box of 36 indices with 10 instances adds 120 triangles each
        // time, 360 if it is drawn for shadow, depth and colour.
        stats_.triangles += m->indexCount / 3 * int(b.models.size());
    }

    void shadowPass(const FramePlan& plan) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, shadowSize_, shadowSize_);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Only faces turned away from the light are drawn: the lit side of a closed shape never
        // shadows itself, and ground planes cost nothing here.
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth away from the light, by more on faces steep to it, so rounding
        // in the 16 bit map does not speckle lit surfaces.
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(shadow_.id);
        glUniformMatrix4fv(shadow_["uViewProj"], 1, GL_FALSE, &plan.shadow.viewProj[0][0]);
        // The binding was changed outside drawBatch, so its record is cleared and the first batch
        // binds its array.
        boundVao_ = 0;
        size_t base = plan.opaque.size() + plan.transparent.size();
        for (size_t i = 0; i < plan.shadowCasters.size(); ++i)
            drawBatch(plan.shadowCasters[i], offsets_[base + i], stats_.shadowDrawCalls);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
    }

    // The features a material needs compiled into its program.
    unsigned materialFeatures(const Batch& b) {
        // Needs framePlan_ and shadowsOn_ of the current frame, and a batch with a material.
        // Shadows and point lights depend on the frame alone, so they are the same for all its
        // batches.
        const engine::Material& m = *b.material;
        unsigned f = 0;
        if (m.pattern != engine::MaterialPattern::None && m.pattern != engine::MaterialPattern::Stars)
            f |= kPattern;
        // Asks for the loaded texture, not just a name, so an unreadable file leaves the material
        // with its plain colour.
        if (fileTexture(b.texture.get(), framePlan_->textureFolder)) f |= kTexture;
        if (m.specular > 0) f |= kSpecular;
        if (m.doubleSided) f |= kDoubleSided;
        if (shadowsOn_) f |= kShadow;
        if (!framePlan_->points.empty()) f |= kPoints;
        return f;
    }

    // Returns the program for a set of feature bits, compiling it the first time. A set that fails
    // is remembered with id 0 and gives null from then on, so the compile and its log line are not
    // repeated each frame.
    Program* sceneProgram(unsigned features) {
        auto it = scenePrograms_.find(features);
        if (it != scenePrograms_.end()) return it->second.id ? &it->second : nullptr;
        std::vector<std::string> defines;
        const std::pair<unsigned, const char*> names[] = {
            {kPattern, "PATTERN"},          {kTexture, "TEXTURE"}, {kSpecular, "SPECULAR"},
            {kDoubleSided, "DOUBLE_SIDED"}, {kShadow, "SHADOW"},   {kPoints, "POINTS"}};
        for (auto& [bit, name] : names)
            if (features & bit) defines.push_back(name);
        Program p;
        std::string error;
        if (!linkWith(p, dialect_, shaders::sceneVertex, shaders::sceneFragment, defines, "scene", error)) {
            programError_ = error;
            engine::Log::error("Renderer: " + error);
            scenePrograms_[features] = Program{};
            return nullptr;
        }
        glUseProgram(p.id);
        // The units are an agreement with the binding code: materialUniforms puts the pattern on 0
        // and the image on 1, and beginScenePass the shadow map on 2.
        glUniform1i(p["uPatternTexture"], 0);
        glUniform1i(p["uMainTexture"], 1);
        glUniform1i(p["uShadowMap"], 2);
        return &(scenePrograms_[features] = std::move(p));
    }

    // Binds the program for a batch: the frame's uniforms go to each program once per frame.
    Program* useProgram(unsigned features) {
        // A set that does not compile loses its material features first and then the rest: 69
        // (pattern, specular, shadow) tries 69, then 64, then 0. Objects stay visible, in simpler
        // form. Null means not even the plain program exists.
        Program* p = sceneProgram(features);
        if (!p) p = sceneProgram(features & (kShadow | kPoints));
        if (!p) p = sceneProgram(0);
        if (!p) return nullptr;
        if (p == boundProgram_) return p;
        boundProgram_ = p;
        // Uniforms belong to a program, so the new one may hold another material's values.
        // Forgetting the material forces materialUniforms to write them again.
        boundMaterial_ = nullptr;
        boundTexture_ = nullptr;
        ++stats_.stateChanges;
        glUseProgram(p->id);
        // Must follow glUseProgram, as the uniform calls below write to the program in use. Values
        // written earlier in this frame are still in it.
        if (p->frame == frame_) return p;
        p->frame = frame_;
        const FramePlan& plan = *framePlan_;
        Program& q = *p;
        glUniformMatrix4fv(q["uViewProj"], 1, GL_FALSE, &plan.view.viewProj[0][0]);
        glUniformMatrix4fv(q["uShadowViewProj"], 1, GL_FALSE, &plan.shadow.viewProj[0][0]);
        // One and a half shadow texels in world units: with halfSize 20 and a map of 1000 texels,
        // 40 / 1000 * 1.5 = 0.06. At half the map size the offset doubles, following the coarser
        // texels.
        glUniform1f(q["uShadowNormalOffset"], plan.shadow.halfSize * 2.0f / float(shadowSize_) * 1.5f);
        // Turns a fixed 0.02 into a fraction of twice the depth range, so the margin does not grow
        // with the range: for 50 it is 0.0002.
        glUniform1f(q["uShadowBias"], 0.02f / (2.0f * plan.shadow.depthRange));
        // Without a sun its light is black, so the shader needs no separate case.
        glm::vec3 sunColor = plan.sun.present ? plan.sun.color : glm::vec3(0);
        glUniform3fv(q["uTowardSun"], 1, &plan.sun.towardLight[0]);
        glUniform3fv(q["uSunColor"], 1, &sunColor[0]);
        glUniform3fv(q["uAmbientSky"], 1, &plan.sky.ambientSky[0]);
        glUniform3fv(q["uAmbientGround"], 1, &plan.sky.ambientGround[0]);
        glUniform3fv(q["uEye"], 1, &plan.view.eye[0]);
        glUniform3fv(q["uViewForward"], 1, &plan.view.forward[0]);
        glm::vec3 fog = displayColor(plan.fogColor);
        glUniform3fv(q["uFogColor"], 1, &fog[0]);
        glUniform1f(q["uFogDensity"], plan.fogDensity);
        // Lights past kMaxPointLights are dropped, and those first in the plan are kept. The
        // arrays start zeroed and are sent whole, while uPointCount tells how many entries count.
        // The range travels in the fourth component of the position.
        int n = int(std::min<size_t>(plan.points.size(), kMaxPointLights));
        glUniform1i(q["uPointCount"], n);
        std::array<glm::vec4, kMaxPointLights> pos{};
        std::array<glm::vec3, kMaxPointLights> col{};
        for (int i = 0; i < n; ++i) {
            pos[size_t(i)] = glm::vec4(plan.points[size_t(i)].position, plan.points[size_t(i)].range);
            col[size_t(i)] = plan.points[size_t(i)].color;
        }
        glUniform4fv(q["uPointPosition[0]"], kMaxPointLights, &pos[0][0]);
        glUniform3fv(q["uPointColor[0]"], kMaxPointLights, &col[0][0]);
        return p;
    }

    // Call it at the start of each pass that uses useProgram and materialUniforms: passes in
    // between bind other things, and stale records would make those methods skip needed calls.
    void beginScenePass() {
        boundProgram_ = nullptr;
        boundMaterial_ = nullptr;
        boundTexture_ = nullptr;
        boundVao_ = 0;
        cullOff_ = false;
        glEnable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, shadowMap_);
    }

    // Sends a batch's material to the program useProgram has just bound, so that call must have
    // succeeded. Consecutive batches with the same material and texture objects return at once,
    // which is why mainPass groups its draws.
    void materialUniforms(const Batch& b) {
        const engine::Material* m = b.material;
        if (m == boundMaterial_ && b.texture.get() == boundTexture_) return;
        boundMaterial_ = m;
        boundTexture_ = b.texture.get();
        ++stats_.stateChanges;
        Program& p = *boundProgram_;
        glm::vec3 c = toLinear(m->color);
        glUniform4f(p["uColor"], c.x, c.y, c.z, m->color.a);
        glm::vec3 pc = toLinear(m->effectivePatternColor());
        // The pattern's colour relative to the base colour: 0.1 over 0.2 gives 0.5. The floor of
        // 1/255 avoids dividing by zero on a black base.
        glm::vec3 ratio = pc / glm::max(c, glm::vec3(1.0f / 255.0f));
        glUniform3fv(p["uPatternRatio"], 1, &ratio[0]);
        glUniform1f(p["uPatternScale"], std::max(m->patternScale, 0.01f));
        glUniform1i(p["uPatternWorld"], m->patternSpace == engine::PatternSpace::World ? 1 : 0);
        glUniform1f(p["uSpecular"], m->specular);
        glUniform1f(p["uEmission"], m->emission);
        // Water drifts with time, at different rates along x and z: at time 100 the shift is (3.1,
        // 0, 1.7). Other patterns get zero, which also clears what a water batch left in this
        // program.
        glm::vec3 flow = m->pattern == engine::MaterialPattern::Water
                             ? glm::vec3(frameTime_ * 0.031f, 0, frameTime_ * 0.017f)
                             : glm::vec3(0);
        glUniform3fv(p["uPatternFlow"], 1, &flow[0]);
        // The same test as in materialFeatures; the two have to agree, or a program would sample a
        // pattern that was not bound.
        bool pattern =
            m->pattern != engine::MaterialPattern::None && m->pattern != engine::MaterialPattern::Stars;
        if (pattern) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, patternTexture(m->pattern));
        }
        if (GLuint tex = fileTexture(b.texture.get(), framePlan_->textureFolder)) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, tex);
        }
        // Double-sided materials need culling off. cullOff_ mirrors the GL switch, so it is
        // touched just when the need changes.
        if (m->doubleSided != cullOff_) {
            cullOff_ = m->doubleSided;
            if (cullOff_)
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
        }
    }

    void mainPass(const FramePlan& plan) {
        beginScenePass();
        // Large things last (the plan's order), grouped by program, then in the plan's material
        // and mesh order.
        order_.clear();
        // The large bit is the highest, so as a number it outweighs all features: a large batch
        // with 5 sorts after a small one with 69. The index is kept beside the key because
        // offsets_ follows the plan's order, not the sorted one.
        for (size_t i = 0; i < plan.opaque.size(); ++i)
            order_.push_back({materialFeatures(plan.opaque[i]) | (plan.opaque[i].large ? kLargeBit : 0u), i});
        std::stable_sort(order_.begin(), order_.end(), [](auto& a, auto& b) { return a.first < b.first; });
        // Depth first, then colour only where a surface is the one seen: a room's walls, floor
        // and furniture overlap on screen, and a software renderer pays for every shaded pixel.
        // Both vertex stages keep gl_Position invariant, so the colour pass meets equal depths.
        {
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            // The shadow program writes depth from a view matrix, so it serves the camera as well.
            // shadowPass sets its own matrix each frame and is not affected by this one.
            glUseProgram(shadow_.id);
            glUniformMatrix4fv(shadow_["uViewProj"], 1, GL_FALSE, &plan.view.viewProj[0][0]);
            boundVao_ = 0;
            for (size_t i = 0; i < plan.opaque.size(); ++i) {
                const engine::Material* m = plan.opaque[i].material;
                // Culling must match the colour pass. A back face left out here would later be
                // coloured with depth writes off, and surfaces behind it could paint over it.
                if (m->doubleSided != cullOff_) {
                    cullOff_ = m->doubleSided;
                    if (cullOff_)
                        glDisable(GL_CULL_FACE);
                    else
                        glEnable(GL_CULL_FACE);
                }
                drawBatch(plan.opaque[i], offsets_[i], stats_.depthDrawCalls);
            }
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // Depth is final now. The colour pass just compares against it, and hidden fragments
            // fail the test before they can change the picture.
            glDepthMask(GL_FALSE);
            boundProgram_ = nullptr;
        }
        for (auto& [features, i] : order_) {
            // The large bit is for sorting and must not reach sceneProgram, where it would make a
            // second copy of each program.
            if (!useProgram(features & ~kLargeBit)) continue;
            materialUniforms(plan.opaque[i]);
            drawBatch(plan.opaque[i], offsets_[i], stats_.drawCalls);
            stats_.instances += int(plan.opaque[i].models.size());
        }
        // Put back for the passes that follow, and cullOff_ is set together with the real switch
        // so the two agree.
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        cullOff_ = false;
    }

    // The sky where nothing else was drawn: its grid on the far plane, then the sun or moon and
    // the stars as glowing discs, hidden wherever the world stands in front.
    void skyPass(const FramePlan& plan) {
        // The depth test stays on, so the sky fills just the pixels still at the cleared depth.
        // Writing depth would gain nothing, as the sky lies on the far plane.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        buildSkyGrid(plan, skyVertices_);
        glUseProgram(sky_.id);
        glBindVertexArray(skyVao_);
        glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skyVertices_.size() * sizeof(SkyVertex)),
                     skyVertices_.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(skyVertices_.size()));
        ++stats_.drawCalls;

        buildSkyDiscs(plan, skyDiscs_);
        if (!skyDiscs_.empty()) {
            glEnable(GL_BLEND);
            // Additive: a disc brightens the sky behind it by its colour times its alpha and
            // cannot darken it.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glUseProgram(quad_.id);
            // The discs are already in screen coordinates, with z = 1 as the far plane, so the
            // shared quad program gets an identity matrix. quadPass sets the camera's matrix again
            // before its own draws.
            glm::mat4 identity(1.0f);
            glUniformMatrix4fv(quad_["uViewProj"], 1, GL_FALSE, &identity[0][0]);
            glBindVertexArray(quadVao_);
            for (const SkyDisc& d : skyDiscs_)
                pushQuad(glm::vec3(d.centre, 1.0f), {1, 0, 0}, {0, 1, 0}, -d.radius, d.radius, {0, 0}, {1, 1},
                         d.color, 4.0f);
            drawQuads(white_);
            glDisable(GL_BLEND);
        }
        glBindVertexArray(0);
        // The sky bound arrays of its own, so the record used by drawBatch no longer holds.
        boundVao_ = 0;
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
    }

    // Keeps the plan's order instead of grouping by program as mainPass does, because the result
    // of blending depends on which surface is drawn first. Depth is tested but not written, so one
    // pane does not cut out another.
    void transparentPass(const FramePlan& plan) {
        if (plan.transparent.empty()) return;
        beginScenePass();
        glEnable(GL_BLEND);
        // Alpha has its own factors so an opaque target stays opaque: a source alpha of 0.5 over 1
        // gives 0.5 + 1 * 0.5 = 1. With the colour factors it would fall to 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        size_t base = plan.opaque.size();
        for (size_t i = 0; i < plan.transparent.size(); ++i) {
            if (!useProgram(materialFeatures(plan.transparent[i]))) continue;
            materialUniforms(plan.transparent[i]);
            drawBatch(plan.transparent[i], offsets_[base + i], stats_.drawCalls);
            ++stats_.instances;
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
    }

    // Queues one quad as two triangles for the next drawQuads. p0 and p1 are opposite corners
    // measured along right and up from the centre, and uv0 and uv1 belong to them: p0 (-1, -1) and
    // p1 (1, 1) give the corners (-1, -1), (1, -1), (1, 1), (-1, 1).
    void pushQuad(const glm::vec3& centre, const glm::vec3& right, const glm::vec3& up, glm::vec2 p0,
                  glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& color, float kind) {
        QuadVertex v[4];
        glm::vec2 corners[4] = {p0, {p1.x, p0.y}, p1, {p0.x, p1.y}};
        glm::vec2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
        for (int i = 0; i < 4; ++i) {
            v[i].position = centre + right * corners[i].x + up * corners[i].y;
            v[i].uv = uvs[i];
            colorBytes(color, v[i].color);
            v[i].kind = kind;
        }
        for (int i : {0, 1, 2, 0, 2, 3}) quads_.push_back(v[i]);
    }

    // Draws the queued quads in one call and empties the queue. They all share the texture and
    // blending of that moment, so it has to be called before either changes. The quad program, its
    // matrix and quadVao_ must be bound by the caller.
    void drawQuads(GLuint texture) {
        if (quads_.empty()) return;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads_.size() * sizeof(QuadVertex)), quads_.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(quads_.size()));
        ++stats_.drawCalls;
        quads_.clear();
    }

    void quadPass(const FramePlan& plan, const TextShaper* text) {
        if (plan.beacons.empty() && plan.labels.empty() && plan.sprites.empty()) return;
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glUseProgram(quad_.id);
        glUniformMatrix4fv(quad_["uViewProj"], 1, GL_FALSE, &plan.view.viewProj[0][0]);
        glBindVertexArray(quadVao_);
        boundVao_ = 0;
        const glm::vec3 worldUp(0, 1, 0);

        // Beams stand upright and turn about their axis to face the camera; they add light.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        for (const Beacon& b : plan.beacons) {
            glm::vec3 toEye = plan.view.eye - b.base;
            // Dropping the height leaves the horizontal direction to the eye, so the beam turns
            // but does not lean. For an eye 5 units along +z, right is (1, 0, 0). With the eye
            // straight above or below, the direction has no length to normalise, and a fixed axis
            // is used.
            toEye.y = 0;
            glm::vec3 right =
                glm::length(toEye) > 1e-3f ? glm::normalize(glm::cross(worldUp, toEye)) : glm::vec3(1, 0, 0);
            glm::vec4 c = b.color;
            c.w *= 0.55f;
            pushQuad(b.base, right, worldUp, {-0.45f, 0.0f}, {0.45f, b.height}, {0, 0}, {1, 1}, c, 2.0f);
        }
        drawQuads(white_);

        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (const Sprite& s : plan.sprites) {
            // A missing texture gives 0 and skips the sprite, which also protects the reads of
            // s.texture below.
            GLuint tex = fileTexture(s.texture.get(), plan.textureFolder);
            if (!tex) continue;
            // Width follows the image while height stays one unit: 200 by 100 pixels gives 2, so x
            // runs from -1 to 1 and y from -0.5 to 0.5. The sprite's matrix adds its scale and
            // rotation through right and up.
            float aspect = s.texture->height > 0 ? float(s.texture->width) / float(s.texture->height) : 1.0f;
            glm::vec3 centre(s.model[3]);
            glm::vec3 right(s.model[0]), up(s.model[1]);
            // The v coordinates are swapped because stb_image normally delivers the top row first
            // and GL takes the first row as v = 0, so the lower edge needs v = 1. Each sprite is
            // drawn at once, as the next may have another texture.
            pushQuad(centre, right, up, {-0.5f * aspect, -0.5f}, {0.5f * aspect, 0.5f}, {0, 1}, {1, 0},
                     s.color, 3.0f);
            drawQuads(tex);
        }

        // 3D text facing the camera (upright on the screen, readable from any side), pulled towards
        // the camera by more than its own radius, so the surface it labels does not cut it however
        // steeply the camera looks at that surface. A number short
        // enough to fit lies on a round badge (the doors' and drawers'); longer text stands alone.
        if (text && !plan.labels.empty()) {
            // In this left-handed world up cross forward points right: (0, 1, 0) and (0, 0, 1)
            // give (1, 0, 0).
            const glm::vec3 right = glm::normalize(glm::cross(plan.view.up, plan.view.forward)),
                            up = glm::normalize(plan.view.up);
            // Shaped glyphs are kept for the second loop, so each label is shaped once a frame.
            // Clearing the inner lists keeps their memory for the next frame.
            labelGlyphs_.resize(plan.labels.size());
            for (size_t i = 0; i < plan.labels.size(); ++i) {
                const Label& l = plan.labels[i];
                labelGlyphs_[i].clear();
                text->shape(l.text, labelGlyphs_[i]);
                float lo = 0, hi = 0;
                for (const GlyphQuad& g : labelGlyphs_[i])
                    lo = std::min(lo, g.p0.x), hi = std::max(hi, g.p1.x);
                // Glyph corners are in units of the line height. The badge is 1.4 line heights
                // across, so text up to 1.25 wide fits inside it.
                if (hi - lo > 1.25f) continue;
                float r = l.lineHeight * 0.7f;
                // For a line height of 0.2 the radius is 0.14 and the badge moves 0.44 towards the
                // eye. The text below moves 0.45, so it lies just in front.
                glm::vec3 at = l.position + glm::normalize(plan.view.eye - l.position) * (0.3f + r);
                pushQuad(at, right, up, {-r, -r}, {r, r}, {0, 0}, {1, 1}, {0.16f, 0.2f, 0.28f, 0.88f}, 1.0f);
            }
            // The badges go out in one draw before any text, which needs the font's texture. Since
            // depth is not written here, this order puts the text on top of its badge.
            drawQuads(white_);
            for (size_t i = 0; i < plan.labels.size(); ++i) {
                const Label& l = plan.labels[i];
                glm::vec3 at =
                    l.position + glm::normalize(plan.view.eye - l.position) * (0.31f + l.lineHeight * 0.7f);
                for (const GlyphQuad& g : labelGlyphs_[i])
                    pushQuad(at, right, up, g.p0 * l.lineHeight, g.p1 * l.lineHeight, g.uv0, g.uv1, l.color,
                             0.0f);
            }
            drawQuads(text->texture());
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glBindVertexArray(0);
    }

    // The shared pointer keeps the asset alive while its address is a key of meshes_, and
    // pruneMeshes reads its count. The parts have the same indices as those of the asset.
    struct MeshEntry {
        std::shared_ptr<const engine::Mesh> asset;
        std::vector<GpuMesh> parts;
    };
    struct FileTexture {
        GLuint id = 0;  // 0: the file could not be read
    };

    GlslDialect dialect_ = GlslDialect::Core330;
    std::string programError_;
    // Keyed by Feature bits. A map does not move its entries when others are added, so the pointer
    // in boundProgram_ stays good while new programs are compiled.
    std::map<unsigned, Program> scenePrograms_;
    Program shadow_, sky_, quad_, fxaa_;
    Program* boundProgram_ = nullptr;
    std::vector<std::pair<unsigned, size_t>> order_;
    const FramePlan* framePlan_ = nullptr;
    float frameTime_ = 0;
    bool shadowsOn_ = false;
    uint64_t frame_ = 0;
    PassProfile profile_;
    std::array<GpuMesh, 5> primitives_{};
    std::unordered_map<const engine::Mesh*, MeshEntry> meshes_;
    std::map<std::string, FileTexture> files_;
    // Indexed by the pattern's enum value; 0 means not made yet.
    std::array<GLuint, 15> patterns_{};
    GLuint white_ = 0, neutralPattern_ = 0;
    GLuint shadowMap_ = 0, shadowFbo_ = 0;
    GLuint sceneFbo_ = 0, colorTexture_ = 0, depthBuffer_ = 0;
    int targetW_ = 0, targetH_ = 0;
    GLuint instanceBuffer_ = 0, emptyVao_ = 0, quadVao_ = 0, quadBuffer_ = 0, skyVao_ = 0, skyBuffer_ = 0;
    std::vector<SkyVertex> skyVertices_;
    std::vector<SkyDisc> skyDiscs_;
    bool smoothing_ = false;
    int shadowQuality_ = 2;
    int shadowSize_ = kShadowMapSize;
    std::vector<glm::mat4> instances_;
    std::vector<size_t> offsets_;
    // Filled by pushQuad and emptied by drawQuads. Both the sky and the quad pass use it, so
    // neither may leave quads behind.
    std::vector<QuadVertex> quads_;
    std::vector<std::vector<GlyphQuad>> labelGlyphs_;
    // This and the next three fields mirror GL state to avoid repeated calls. The two pointers are
    // compared by address and not followed, and beginScenePass clears them, so they carry nothing
    // over from one frame to the next.
    const engine::Material* boundMaterial_ = nullptr;
    const engine::Texture* boundTexture_ = nullptr;
    GLuint boundVao_ = 0;
    bool cullOff_ = false;
    bool checkedErrors_ = false;
    int pruneCountdown_ = 0;
    RenderStats stats_;
};

}  // namespace

// Returns null with the reason in error when a basic program or the shadow framebuffer cannot be
// made; the half-built renderer is then destroyed and frees what it had created.
std::unique_ptr<Renderer> Renderer::create(GlslDialect dialect, std::string& error) {
    auto r = std::make_unique<GlRenderer>();
    if (!r->init(dialect, error)) return nullptr;
    return r;
}

}  // namespace app::render
