/*
 * Defers Prepare to whoever first calls get or wait on the future; the name is copied, but
 * `source` must outlive it.
 */
#include "platform/core/ScenePreparation.h"

namespace platform {

std::future<std::unique_ptr<PreparedScene>> StartPreparing(SceneSource& source,
                                                           const std::string& sceneName) {
  return std::async(std::launch::deferred,
                    [&source, sceneName] { return source.Prepare(sceneName); });
}

}  // namespace platform
