#include <emscripten.h>

#include "platform/io/StorageFlush.h"

namespace platform::io {
namespace {

// Copies the mounted IndexedDB file systems to the database. A copy asked for while one runs is
// run once that one ends, so the last save always reaches the database.
// clang-format off
EM_JS(void, vantor_flush_storage, (), {
  const state = Module.vantorStorage || (Module.vantorStorage = {running : false, again : false});
  if (state.running) {
    state.again = true;
    return;
  }
  const run = function() {
    state.running = true;
    state.again = false;
    FS.syncfs(
        false, function(error) {
          state.running = false;
          if (error)
            console.error("Progress could not be written to the browser's storage: " + error);
          if (Module.onStorageFlushed) Module.onStorageFlushed(!error);
          if (state.again) run();
        });
  };
  run();
});
// clang-format on

}  // namespace

void FlushToStorage(const std::filesystem::path&) {
  vantor_flush_storage();
}

}  // namespace platform::io
