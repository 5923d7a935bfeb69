#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include "platform/app/LoadedLibraries.h"

namespace platform {

// SDL unloads the libraries its video loaded when it quits, and Mesa its driver: what they keep
// for the process would then show as leaks of unknown code, which no suppression by library name
// matches, and a sanitizer game would fail every normal close. Marked never to be unloaded, they
// keep their names; they would stay mapped until the process ends anyway.
void KeepLibrariesLoaded() {
  std::vector<std::string> names;
  // Collected first: the loader is not to be re-entered while it lists its objects.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const auto& name : names)
    if (void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
      ::dlclose(handle);
}

}  // namespace platform
