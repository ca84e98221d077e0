// Compiles and links every program the renderer can make, as GLSL ES 3.00 in an OpenGL ES 3.0
// context (what the browser build gets), so a shader that only the desktop's GLSL 3.30 accepts
// fails here: GLSL ES has no implicit int-to-float conversion, no default precision for shadow
// samplers and stricter rules on loops and arrays. Run under a virtual display (ctest does it
// with xvfb-run); exits 0 when every program links, 1 with the compiler's messages otherwise,
// 77 (skipped) when no ES context can be made.
#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/render/Shaders.h"

using namespace app::render;

namespace {

int failures = 0;

GLuint compile(GLenum kind, const std::string& source, const std::string& label) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::printf("%s (%s) does not compile:\n%s\n", label.c_str(),
                    kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        ++failures;
    }
    return s;
}

void program(const char* vs, const char* fs, const std::vector<std::string>& defines,
             const std::string& label) {
    GLuint v =
        compile(GL_VERTEX_SHADER, shaderSource(GlslDialect::Es300, ShaderStage::Vertex, vs, defines), label);
    GLuint f = compile(GL_FRAGMENT_SHADER,
                       shaderSource(GlslDialect::Es300, ShaderStage::Fragment, fs, defines), label);
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[4096] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        std::printf("%s does not link:\n%s\n", label.c_str(), log);
        ++failures;
    }
    glDeleteProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
}

}  // namespace

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("skipped: no video (%s)\n", SDL_GetError());
        return 77;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow("ES shaders", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::printf("skipped: no OpenGL ES 3.0 context (%s)\n", SDL_GetError());
        SDL_Quit();
        return 77;
    }
    std::printf("%s, %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    // Every combination of the scene shader's features, as the renderer may ask for them.
    const char* features[] = {"PATTERN", "TEXTURE", "SPECULAR", "DOUBLE_SIDED", "SHADOW", "POINTS"};
    int programs = 0;
    for (unsigned mask = 0; mask < 64; ++mask) {
        std::vector<std::string> defines;
        std::string label = "scene";
        for (unsigned i = 0; i < 6; ++i)
            if (mask & (1u << i)) {
                defines.push_back(features[i]);
                label += std::string(" ") + features[i];
            }
        program(shaders::sceneVertex, shaders::sceneFragment, defines, label);
        ++programs;
    }
    program(shaders::shadowVertex, shaders::shadowFragment, {}, "shadow and depth");
    program(shaders::colorVertex, shaders::colorFragment, {}, "sky");
    program(shaders::quadVertex, shaders::quadFragment, {}, "quads");
    program(shaders::fxaaVertex, shaders::fxaaFragment, {}, "edge smoothing");
    programs += 4;
    std::printf("%d of %d programs compile and link as GLSL ES 3.00\n", programs - failures, programs);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return failures ? 1 : 0;
}
