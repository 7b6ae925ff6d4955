// Shader programs from GLSL source.
#include "app/render/gl_program.h"

#include <cstring>
#include <string_view>

#include "app/render/gl.h"

namespace velmora::app {
namespace {

// Turns a pair of GLSL sources into a linked program and hides the differences between desktop
// OpenGL and OpenGL ES. LinkProgram compiles both stages, and Compile swaps the version line when
// the current context is ES. A failed step frees its GL objects and returns 0.
constexpr std::string_view kDesktopVersion = "#version 330 core\n";
constexpr std::string_view kGlesPreamble = "#version 300 es\nprecision highp float;\nprecision highp int;\n";

unsigned Compile(GLenum type, const char* source, std::string* error) {
    std::string text = source;
    // Only an exact match at the very start is replaced; any other opening reaches the driver
    // unchanged.
    if (ContextIsGles() && text.compare(0, kDesktopVersion.size(), kDesktopVersion) == 0)
        text.replace(0, kDesktopVersion.size(), kGlesPreamble);
    const char* sources[] = {text.c_str()};
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error) *error = std::string("shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Without a current context glGetString gives null, which counts as desktop.
bool ContextIsGles() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

void MultiDrawArrays(unsigned mode, const int* firsts, const int* counts, int ranges) {
    if (!ContextIsGles()) {
        glMultiDrawArrays(mode, firsts, counts, ranges);
        return;
    }
    for (int i = 0; i < ranges; ++i) glDrawArrays(mode, firsts[i], counts[i]);
}

unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, std::string* error) {
    const unsigned vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    // Skipped after a failed vertex shader, so `error` keeps the first reason.
    const unsigned fs = vs ? Compile(GL_FRAGMENT_SHADER, fragmentSource, error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error) *error = std::string("shaders do not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace velmora::app
