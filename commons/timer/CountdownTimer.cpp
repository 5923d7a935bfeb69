/*
 * Constructs and re-arms countdowns; the counting itself is left to the timer service, which works
 * on the fields set here.
 */
#include "commons/timer/CountdownTimer.h"

#include <utility>

namespace tarvo::Commons::Utility {

CountdownTimer::CountdownTimer(std::string id, float duration, CountdownScope scope, bool obsolete,
                               TimerCallback callback, ProgressCallback percentCallback)
    : id(std::move(id)),
      callback(std::move(callback)),
      percentCallback(std::move(percentCallback)),
      duration(duration),
      remaining(duration),
      scope(scope),
      obsolete(false) {
  // Goes through the setter instead of the initializer list, so that a timer born obsolete is
  // counted in obsoleteMarks too.
  SetObsolete(obsolete);
}

CountdownTimer::CountdownTimer(PersistentTag, std::string id, float duration, CountdownScope scope,
                               bool obsolete, TimerCallback callback,
                               ProgressCallback percentCallback)
    : CountdownTimer(std::move(id), duration, scope, obsolete, std::move(callback),
                     std::move(percentCallback)) {
  isPersistent = true;
}

void CountdownTimer::Reset() {
  // Written directly because clearing the flag never adds a mark.
  obsolete = false;
  remaining = duration;
}

}  // namespace tarvo::Commons::Utility
