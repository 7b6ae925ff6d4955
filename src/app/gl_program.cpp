// Shader programs from GLSL source.
#include "app/gl_program.h"

#include "app/gl.h"

namespace velmora::app {
namespace {

// Builds a program in two stages, compile then link, and stops at the first one that fails. A
// failed stage deletes the GL objects it made and returns 0, a name GL gives to no real object, so
// the caller gets either a usable program or nothing to clean up. Logs are cut at 1023 characters,
// and a null `error` drops them.
unsigned Compile(GLenum type, const char* source, std::string* error) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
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

unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, std::string* error) {
    const unsigned vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    // Skipped when the vertex shader failed, so `error` keeps the log of the first failure.
    const unsigned fs = vs ? Compile(GL_FRAGMENT_SHADER, fragmentSource, error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL keeps a deleted shader alive while it is attached, so from here on the program alone owns
    // both.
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
