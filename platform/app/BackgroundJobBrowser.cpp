#include "platform/app/BackgroundJob.h"

namespace platform {

std::filesystem::path BackgroundJob::ThisProgram() {
  return "vantor";
}

BackgroundJob::BackgroundJob(const std::filesystem::path&, const std::vector<std::string>&,
                             Output) {
  problem_ = "the browser build runs no background jobs";
}

BackgroundJob::~BackgroundJob() = default;

BackgroundJob::State BackgroundJob::Poll() {
  return state_;
}

BackgroundJob::State BackgroundJob::Wait() {
  return state_;
}

}  // namespace platform
