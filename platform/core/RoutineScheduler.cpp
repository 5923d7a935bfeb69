/*
 * Holds deferred actions until their frame or clock time comes. Run first drops the routines whose
 * owner is gone or inactive and moves the due ones to a second list, then calls them from there.
 * What an action schedules therefore lands in the waiting list and is looked at by the next Run at
 * the earliest, even with a delay of zero.
 */
#include "platform/core/RoutineScheduler.h"

#include <algorithm>
#include <iterator>

#include "platform/core/GameObject.h"

namespace platform {

RoutineScheduler::RoutineScheduler(const Time::State& time) : time_(time) {
  routines_.reserve(kReserved);
  due_.reserve(kReserved);
}

void RoutineScheduler::AfterFrames(Component* owner, int frames, std::function<void()> action) {
  // Negative counts act as zero. At frame 100 a delay of 3 is due once the counter reads 103.
  routines_.push_back(Routine{Ref<Component>(owner), owner != nullptr,
                              time_.frameCount + std::max(frames, 0), 0.0, false, false,
                              std::move(action)});
}

void RoutineScheduler::AfterSeconds(Component* owner, double seconds, std::function<void()> action,
                                    bool realTime) {
  const double now = realTime ? time_.realtimeSinceStartup : time_.time;
  routines_.push_back(Routine{Ref<Component>(owner), owner != nullptr, 0, now + seconds, true,
                              realTime, std::move(action)});
}

void RoutineScheduler::Stop(Component& owner) {
  std::erase_if(routines_, [&](const Routine& r) { return r.owner.Get() == &owner; });
}

void RoutineScheduler::Run() {
  if (routines_.empty()) return;
  auto ownerGone = [](const Routine& r) {
    if (!r.owned) return false;
    Component* owner = r.owner.Get();
    return owner == nullptr || owner->IsDestroying() || !owner->gameObject().activeInHierarchy();
  };
  // Take the due ones out first: an action may start or stop routines.
  std::erase_if(routines_, [&](Routine& r) {
    if (ownerGone(r)) return true;
    // The small tolerance keeps rounding in the summed clock from delaying a routine by a frame.
    const bool due =
        r.bySeconds ? (r.realTime ? time_.realtimeSinceStartup : time_.time) + 1e-9 >= r.dueTime
                    : time_.frameCount >= r.dueFrame;
    if (due) due_.push_back(std::move(r));
    return due;
  });
  // When an action throws, the due routines after it run next frame instead of being lost, and
  // none runs twice.
  struct DueScope {
    RoutineScheduler& scheduler;
    std::size_t next = 0;
    ~DueScope() {
      auto& due = scheduler.due_;
      if (next < due.size())
        scheduler.routines_.insert(scheduler.routines_.begin(),
                                   std::make_move_iterator(due.begin() + static_cast<long>(next)),
                                   std::make_move_iterator(due.end()));
      due.clear();
    }
  } scope{*this};
  while (scope.next < due_.size()) {
    // The index advances before the call, so a throwing action counts as done and the scope puts
    // back only those after it, ahead of the waiting ones to keep their order.
    Routine& r = due_[scope.next++];
    // The owner is tested again because an earlier action in this run may have destroyed it.
    if ((!r.owned || r.owner.Get() != nullptr) && r.action) r.action();
  }
}

}  // namespace platform
