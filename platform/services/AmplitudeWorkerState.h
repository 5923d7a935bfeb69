#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/services/AmplitudeClient.h"

namespace platform {

// What only the analytics client's worker thread touches.
class AmplitudeClient::Worker {
 public:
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
};

}  // namespace platform
