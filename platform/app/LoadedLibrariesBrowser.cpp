#include "platform/app/LoadedLibraries.h"

namespace platform {

// WebAssembly has no shared libraries to keep.
void KeepLibrariesLoaded() {}

}  // namespace platform
