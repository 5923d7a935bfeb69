/*
 * Turns vertex and fragment source into a linked GL program. LinkProgram compiles both stages
 * through CompileShader, links them and lets go of the shaders, so the caller owns just the
 * returned program.
 */
#include "platform/render/GlProgram.h"

#include <stdexcept>
#include <string>

namespace platform {
namespace {

GLuint CompileShader(GLenum kind, const char* source, const char* what) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_FALSE) {
    // Zeroed so that it reads as empty text if GL writes nothing; longer logs are cut to fit.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error(std::string(what) + " does not compile: " + log);
  }
  return shader;
}

}  // namespace

GLuint LinkProgram(const char* vertex, const char* fragment, const char* what) {
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, what);
  GLuint fs = 0;
  try {
    fs = CompileShader(GL_FRAGMENT_SHADER, fragment, what);
  } catch (...) {
    // The vertex shader already exists and would leak here.
    glDeleteShader(vs);
    throw;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion and go with the program, so both outcomes below
  // are covered.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_FALSE) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw std::runtime_error(std::string(what) + " program does not link: " + log);
  }
  return program;
}

}  // namespace platform
