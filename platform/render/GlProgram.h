#pragma once

#include <GLES3/gl3.h>

namespace platform {

// Compiles and links a vertex and a fragment shader into a program on the current context.
// Throws std::runtime_error with the driver's log, prefixed by `what`, when either stage fails.
GLuint LinkProgram(const char* vertex, const char* fragment, const char* what = "a shader");

}  // namespace platform
