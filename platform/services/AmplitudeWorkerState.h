#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "platform/services/AmplitudeClient.h"

namespace platform {

// What only the analytics client's worker touches: its thread on the desktop, the main loop's
// frames in the browser build.
class AmplitudeClient::Worker {
 public:
  // Where StepWorker goes on from. A pass runs Top (take the logged events, write the file),
  // Posts (the posts asked for), Round (the batches that are due) and Rest (the wait); a quit
  // goes from Posts to Final (the last flush) and Done.
  enum class Phase { Top, Posts, Round, Rest, Final, Done };
  // What the request in flight is for.
  enum class Request { None, Post, Batch };

  std::string apiKey;
  std::string deviceId;
  struct PendingEvent {
    std::string json;  // the compact JSON text that is sent
    int tries = 0;     // answered failures in this run
  };
  // Undelivered events to send, oldest first.
  std::deque<PendingEvent> pending;
  // Undelivered events that used up their tries in this run, oldest first: only written to the
  // queue file (ahead of `pending`), so the next run sends them.
  std::deque<std::string> held;
  std::unique_ptr<HttpTransport> transport;
  std::size_t batchLimit = kMaxBatchSize;
  int failureStreak = 0;          // failed requests in a row; sets the back-off
  std::int64_t backoffUntil = 0;  // ms since the Unix epoch
  std::int64_t nextFlushAt = 0;   // ms since the Unix epoch
  std::int64_t ringSince = 0;     // when the oldest event taken from the ring was logged
  std::int64_t takeAt = 0;        // when the events in the ring are due on disk; 0 for none
  bool retrying = false;          // the front batch failed and waits for backoffUntil
  bool dirty = false;             // pending differs from the queue file
  bool fileExists = false;
  bool reportedPersistFailure = false;

  Phase phase = Phase::Top;
  Request request = Request::None;
  // The posts of this pass, in the order they were asked for, and the URL of the one in flight.
  std::deque<std::pair<std::string, std::string>> posts;
  std::string postUrl;
  bool stopping = false;       // the quit was seen at the top of this pass
  std::int64_t passNow = 0;    // the time at the top of this pass, by which the round reckons
  bool flushAll = false;       // this round sends every pending event
  std::size_t owed = 0;        // events this round still owes the service
  std::size_t batchCount = 0;  // events in the batch in flight
  std::int64_t batchNow = 0;   // the time its back-off counts from
  // What the last step waits for (the browser build's frames look at it).
  StepResult wait;
};

}  // namespace platform
