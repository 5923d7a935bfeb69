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
  // Undelivered events, oldest first, each the compact JSON text that is sent.
  std::deque<std::string> pending;
  std::unique_ptr<HttpTransport> transport;
  std::size_t batchLimit = kMaxBatchSize;
  int answeredTries = 0;
  int unansweredTries = 0;
  std::int64_t backoffUntil = 0;  // ms since the Unix epoch
  std::int64_t nextFlushAt = 0;   // ms since the Unix epoch
  bool retrying = false;          // the front batch failed and waits for backoffUntil
  bool dirty = false;             // pending differs from the queue file
  bool fileExists = false;
  bool reportedPersistFailure = false;
};

}  // namespace platform
