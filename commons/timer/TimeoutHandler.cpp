/*
 * Wraps a service-run countdown as a restartable time-out. Set arms and registers the timer, and
 * its expiry reaches OnTimeout, which checks the id before telling the owner. Reset clears that id
 * and cancels.
 */
#include "commons/timer/TimeoutHandler.h"

#include <stdexcept>
#include <utility>

#include "commons/timer/TimerUtility.h"
#include "commons/utility/TVUtility.h"

namespace tarvo::Commons::Utility {

TimeoutHandler::TimeoutHandler(float operationTimeoutDelay, TimerCallback onTimeOut)
    : operationTimeoutDelay(operationTimeoutDelay), onTimeOut(std::move(onTimeOut)) {
  timeoutTimer = MakeTimer(TVUtility::GenerateId());
}

std::shared_ptr<CountdownTimer> TimeoutHandler::MakeTimer(const std::string& id) {
  // Created obsolete, so it stays idle until Set arms it. The callback captures this, which is why
  // the destructor marks the timer obsolete.
  return std::make_shared<CountdownTimer>(id, operationTimeoutDelay, CountdownScope::Game, true,
                                          [this](const std::string& s) { OnTimeout(s); });
}

TimeoutHandler::~TimeoutHandler() {
  timeoutTimer->SetObsolete(true);
}

void TimeoutHandler::Set(const std::string& id) {
  TimerUtility* service = TimerUtility::Instance();
  if (service == nullptr) throw std::logic_error("TimeoutHandler.Set: no TimerUtility is loaded");
  expectedTimeoutID = id;
  hasTimedout = false;
  if (listed) {
    // Re-arming the listed object would revive its entry beside the new one.
    timeoutTimer->SetObsolete(true);
    timeoutTimer = MakeTimer(timeoutTimer->Id());
  }
  timeoutTimer->SetObsolete(false);
  // A timer object reused after completion has used up its time, so the full delay is put back.
  timeoutTimer->SetRemaining(operationTimeoutDelay);
  expectedID = service->RegisterTimer(timeoutTimer);
  listed = true;
}

void TimeoutHandler::Reset() {
  hasTimedout = false;
  expectedTimeoutID.clear();
  // Without a service nothing can be pending.
  if (TimerUtility* service = TimerUtility::Instance()) service->CancelTimer(expectedID);
  // Leaves `listed` alone, since the cancelled entry may remain until the next tick; Set then
  // makes a fresh timer.
  expectedID.clear();
}

void TimeoutHandler::OnTimeout(const std::string& s) {
  listed = false;
  if (s != expectedID) return;
  // Set before the callback, so HasTimedOut is already true inside it.
  hasTimedout = true;
  if (onTimeOut) onTimeOut(expectedTimeoutID);
}

}  // namespace tarvo::Commons::Utility
