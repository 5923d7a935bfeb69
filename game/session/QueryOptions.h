#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "game/session/RunOptions.h"

namespace vantor::app {

// A page query the browser build does not accept; the message names the parameter.
class QueryOptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a page address asks of the browser build, mirroring the command line:
// `?autoplay&levels=N&seed=N&trace&start-level&advance&analytics-endpoint=URL&analytics-key=K`,
// and for the benchmarks `time-draws=N&at=SECONDS` (an autoplay run stops at that game time,
// whole seconds, and times N draws of its frame, as `--capture --at --time-draws` does
// off-screen).
struct QueryOptions {
  RunOptions run;
  // Hand the trace's lines to the page.
  bool trace = false;
  // Sends this run's analytics here. Only a server on this device (loopback) is accepted: a
  // link someone else made must not send a player's events to another host.
  std::optional<std::string> analyticsEndpoint;
  // The analytics key for this run, as the desktop's VANTOR_AMPLITUDE_API_KEY. Only together
  // with analyticsEndpoint, so a key in a link can only make events go to this device.
  std::optional<std::string> analyticsKey;
};

// Reads a query (without its '?'); parameters are separated by '&', values percent-decoded.
// Throws QueryOptionError for an unknown parameter or a bad value.
QueryOptions ParseQueryOptions(const std::string& query);

}  // namespace vantor::app
