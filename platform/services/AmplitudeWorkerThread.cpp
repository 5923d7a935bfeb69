#include "platform/services/AmplitudeClient.h"
#include "platform/services/AmplitudeWorkerState.h"

namespace platform {

void AmplitudeClient::StartWorker() {
  worker_ = std::thread([this] {
    OpenWorker();
    while (true) {
      const StepResult next = StepWorker();
      if (next.kind == StepResult::Kind::Done) return;
      if (next.kind == StepResult::Kind::Request) {
        // Back within kAbortCheckInterval, so logged events and a quit are seen meanwhile.
        state_->transport->Wait(HttpTransport::kAbortCheckInterval);
      } else {
        clock_->WaitUntil(next.deadline, [this] {
          return wake_.load(std::memory_order_acquire) || stop_.load(std::memory_order_acquire);
        });
      }
    }
  });
}

void AmplitudeClient::StopWorker() {
  worker_.join();
}

// The thread has been woken, and writes the file itself.
void AmplitudeClient::StepWorkerAtOnce() {}

// The thread's last flush is over when Shutdown returns.
void AmplitudeClient::EndDrain() {}

bool AmplitudeClient::StepWorkers() {
  return false;
}

}  // namespace platform
