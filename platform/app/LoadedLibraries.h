#pragma once

namespace platform {

// Marks every shared library the process has loaded never to be unloaded (see the desktop's
// file); the browser build has none.
void KeepLibrariesLoaded();

}  // namespace platform
