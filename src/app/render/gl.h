// OpenGL 3.3 core entry points, taken straight from the system's GL library (no loader needed on Mesa).
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
