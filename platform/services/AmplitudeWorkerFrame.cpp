#include <algorithm>
#include <vector>

#include "platform/services/AmplitudeClient.h"
#include "platform/services/AmplitudeWorkerState.h"

namespace platform {
namespace {

// A frame takes a few steps at most: each one that ends in a wait which is already over (a
// wake-up, a quit) is followed by the next.
constexpr int kMaxStepsPerFrame = 4;

// The clients whose worker the frames move on; each leaves the list before it goes.
std::vector<AmplitudeClient*>& SteppedClients() {
  static std::vector<AmplitudeClient*> clients;
  return clients;
}

}  // namespace

void AmplitudeClient::StartWorker() {
  OpenWorker();
  state_->wait = {StepResult::Kind::Until, 0};
  SteppedClients().push_back(this);
}

// The main loop goes on while the last flush runs: it is left to the frames that follow.
void AmplitudeClient::StopWorker() {
  draining_ = true;
  StepWorkerAtOnce();
}

void AmplitudeClient::StepWorkerAtOnce() {
  Worker& w = *state_;
  for (int i = 0; i < kMaxStepsPerFrame; ++i) {
    const bool due = w.wait.kind == StepResult::Kind::Request ||
                     wake_.load(std::memory_order_acquire) ||
                     stop_.load(std::memory_order_acquire) || clock_->NowMs() >= w.wait.deadline;
    if (!due) break;
    w.wait = StepWorker();
    if (w.wait.kind != StepResult::Kind::Until) break;
  }
  if (w.wait.kind == StepResult::Kind::Done) EndDrain();
}

void AmplitudeClient::EndDrain() {
  if (!draining_) return;
  Worker& w = *state_;
  if (w.wait.kind != StepResult::Kind::Done) {
    // What the service has not confirmed stays in the queue file for the next start.
    if (w.request != Worker::Request::None) w.transport->Abort();
    w.request = Worker::Request::None;
    TakeLoggedEvents(clock_->NowMs(), true);
    Persist();
  }
  auto& clients = SteppedClients();
  clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
  draining_ = false;
  ReleaseWorker();
}

bool AmplitudeClient::StepWorkers() {
  // From the back: a finished last flush takes only its own client off the list.
  auto& clients = SteppedClients();
  for (std::size_t i = clients.size(); i-- > 0;)
    clients[i]->StepWorkerAtOnce();
  return !clients.empty();
}

}  // namespace platform
