#pragma once

#include <future>
#include <memory>
#include <string>

#include "platform/core/SceneManager.h"

namespace platform {

// Starts reading a scene from its source. Where the build has threads, a worker reads it while
// frames go on; in a build without (the browser's), the read runs in the frame that delivers
// the scene, and the future reports itself deferred until then.
std::future<std::unique_ptr<PreparedScene>> StartPreparing(SceneSource& source,
                                                           const std::string& sceneName);

}  // namespace platform
