# The browser build's third-party parts under the names the desktop build finds them by, so the
# CMakeLists of the layers stay the same in both builds:
# - SDL2::SDL2 and Bullet (BULLET_INCLUDE_DIRS, BULLET_LIBRARIES): built
#   for WebAssembly by scripts/web-deps.sh from Debian's source packages into VANTOR_WEB_DEPS;
# - the header-only libraries (GLM, nlohmann/json, spdlog and fmt in their header-only forms,
#   CLI11, stb, tinygltf) used as Debian installs them, through a folder that exposes only them,
#   since the host's whole include folder would shadow emscripten's C library.
set(VANTOR_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Prefix of the WebAssembly builds of SDL2 and Bullet (scripts/web-deps.sh)")
if(NOT EXISTS "${VANTOR_WEB_DEPS}/.built")
  message(FATAL_ERROR "${VANTOR_WEB_DEPS}: no WebAssembly libraries; run scripts/web-deps.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${VANTOR_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${VANTOR_WEB_DEPS}")

set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
foreach(entry glm nlohmann spdlog fmt CLI stb tiny_gltf.h)
  if(NOT EXISTS "/usr/include/${entry}")
    message(FATAL_ERROR "/usr/include/${entry} is missing (scripts/setup.sh installs it)")
  endif()
  file(CREATE_LINK "/usr/include/${entry}" "${host_headers}/${entry}" SYMBOLIC)
endforeach()
# tinygltf includes stb's headers by their bare names.
foreach(entry stb_image.h stb_image_write.h)
  file(CREATE_LINK "/usr/include/stb/${entry}" "${host_headers}/${entry}" SYMBOLIC)
endforeach()

# find_package(NAME) of a part defined here finds this empty config and leaves the targets be.
set(stub_configs "${CMAKE_BINARY_DIR}/web-configs")
function(vantor_web_package name)
  file(WRITE "${stub_configs}/${name}/${name}Config.cmake"
       "# Defined by cmake/WebDependencies.cmake.\nset(${name}_FOUND TRUE)\n")
  set(${name}_DIR "${stub_configs}/${name}" CACHE PATH "" FORCE)
endfunction()

function(vantor_web_headers target)
  cmake_parse_arguments(ARG "" "" "DEFINES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${host_headers}"
                                             INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
  # Third-party headers are not held to the project's warnings.
  set_property(TARGET ${target} PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${host_headers}")
endfunction()

vantor_web_headers(glm::glm)
vantor_web_package(glm)
vantor_web_headers(nlohmann_json::nlohmann_json)
vantor_web_package(nlohmann_json)
vantor_web_headers(fmt::fmt DEFINES FMT_HEADER_ONLY)
vantor_web_package(fmt)
vantor_web_headers(spdlog::spdlog DEFINES SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
vantor_web_package(spdlog)
vantor_web_headers(CLI11::CLI11)
vantor_web_package(CLI11)
# tinygltf's implementation is compiled into the mesh reader (TINYGLTF_IMPLEMENTATION there).
vantor_web_headers(TinyGLTF::TinyGLTF)
vantor_web_package(TinyGLTF)

# Read straight from the prefix: the stubs below answer every later find_package.
vantor_web_package(SDL2)
include("${VANTOR_WEB_DEPS}/lib/cmake/SDL2/SDL2Config.cmake")

set(BULLET_INCLUDE_DIRS "${VANTOR_WEB_DEPS}/include/bullet")
set(BULLET_LIBRARIES "${VANTOR_WEB_DEPS}/lib/libBulletDynamics.a"
                     "${VANTOR_WEB_DEPS}/lib/libBulletCollision.a"
                     "${VANTOR_WEB_DEPS}/lib/libLinearMath.a")
vantor_web_package(Bullet)

# WebGL 2 is emscripten's OpenGL ES 3: its headers come with the compiler and the link asks for
# WebGL 2 (-sMAX_WEBGL_VERSION=2); there is no EGL.
add_library(PkgConfig::GLES INTERFACE IMPORTED GLOBAL)

# emscripten's JavaScript tools need Debian's node-acorn, which a node not from Debian does not
# look for.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
