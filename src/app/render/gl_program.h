// Shader programs from GLSL source: compiled, linked, and the reason kept when they fail.
#pragma once

#include <string>

namespace velmora::app {

// True when the current context is OpenGL ES (the phone's API) rather than desktop OpenGL.
bool ContextIsGles();

// The linked program of the two shaders, or 0 with the compiler's or the linker's log in `error`.
// Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context. The sources are written in the subset
// GLSL 3.30 and GLSL ES 3.00 share and open with "#version 330 core"; on ES that line becomes
// "#version 300 es" with high default precisions, so one source serves both.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

// glMultiDrawArrays where the API has it; one draw per range on ES 3.0, which has not.
void MultiDrawArrays(unsigned mode, const int* firsts, const int* counts, int ranges);

}  // namespace velmora::app
