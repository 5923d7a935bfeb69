#include "commons/timer/TimeoutHandler.h"

#include <stdexcept>
#include <utility>

#include "commons/timer/TimerUtility.h"
#include "commons/utility/TVUtility.h"

namespace tarvo::Commons::Utility {

TimeoutHandler::TimeoutHandler(float operationTimeoutDelay, TimerCallback onTimeOut)
    : timeoutTimer(std::make_shared<CountdownTimer>(
          TVUtility::GenerateId(), operationTimeoutDelay, CountdownScope::Game, true,
          [this](const std::string& s) { OnTimeout(s); })),
      operationTimeoutDelay(operationTimeoutDelay),
      onTimeOut(std::move(onTimeOut)) {}

TimeoutHandler::~TimeoutHandler() {
  timeoutTimer->SetObsolete(true);
}

void TimeoutHandler::Set(const std::string& id) {
  TimerUtility* service = TimerUtility::Instance();
  if (service == nullptr) throw std::logic_error("TimeoutHandler.Set: no TimerUtility is loaded");
  expectedTimeoutID = id;
  hasTimedout = false;
  timeoutTimer->SetObsolete(false);
  timeoutTimer->SetRemaining(operationTimeoutDelay);
  expectedID = service->RegisterTimer(timeoutTimer);
}

void TimeoutHandler::Reset() {
  hasTimedout = false;
  expectedTimeoutID.clear();
  // Without a service nothing can be pending.
  if (TimerUtility* service = TimerUtility::Instance()) service->CancelTimer(expectedID);
  expectedID.clear();
}

void TimeoutHandler::OnTimeout(const std::string& s) {
  if (s != expectedID) return;
  hasTimedout = true;
  if (onTimeOut) onTimeOut(expectedTimeoutID);
}

}  // namespace tarvo::Commons::Utility
