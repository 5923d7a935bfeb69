// The browser build compiles tinygltf's reader itself (the desktop links Debian's library), with
// a private copy of stb's PNG reader for images inside mesh files; writing is stb's too, whose
// implementation the picture files compile.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
