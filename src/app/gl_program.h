// Shader programs from GLSL source: compiled, linked, and the reason kept when they fail.
#pragma once

#include <string>

namespace velmora::app {

// The linked program of the two shaders, or 0 with the compiler's or the linker's log in `error`.
// Needs a current OpenGL 3.3 context.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace velmora::app
