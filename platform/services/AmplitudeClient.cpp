/*
 * Runs the main-thread side of the analytics client: it stamps events, tracks sessions and hands
 * work to the worker. Init creates the worker state and starts a session; LogEvent and the session
 * changes go through Stamp, which notifies observers and then fills a ring slot. The main thread
 * advances tail_ and the worker head_, while pause, posts and quit reach the worker through atomic
 * flags or a locked list, followed by Wake. Shutdown must stop the worker before ReleaseWorker
 * resets the ring.
 */
#include "platform/services/AmplitudeClient.h"

#include <algorithm>

#include "platform/app/Application.h"
#include "platform/log/Log.h"
#include "platform/services/AmplitudeQueueFile.h"
#include "platform/services/AmplitudeWorkerState.h"

namespace platform {
namespace {

std::optional<std::string>& OverrideSlot() {
  static std::optional<std::string> url;
  return url;
}

}  // namespace

AmplitudeClient::AmplitudeClient() : AmplitudeClient(Options{}) {}

AmplitudeClient::AmplitudeClient(Options options)
    : options_(std::move(options)), ring_(kRingCapacity) {
  clock_ = options_.clock != nullptr ? options_.clock : std::make_shared<SystemServiceClock>();
}

AmplitudeClient::~AmplitudeClient() {
  Shutdown();
  EndDrain();
}

AmplitudeClient& AmplitudeClient::Instance() {
  static AmplitudeClient client;
  return client;
}

void AmplitudeClient::ResetInstance() {
  AmplitudeClient& client = Instance();
  client.Shutdown();
  client.EndDrain();
  client.options_ = Options{};
  client.clock_ = std::make_shared<SystemServiceClock>();
  client.logging_ = true;
  client.trackSessions_ = false;
  client.sessionId_ = -1;
  client.eventId_ = 0;
  client.reportedFullRing_ = false;
}

std::string AmplitudeClient::ResolveEndpoint(std::string_view setting) {
  if (OverrideSlot()) return *OverrideSlot();
  if (setting.empty() || setting == "US") return kDefaultEndpoint;
  if (setting == "EU") return kEuEndpoint;
  return std::string(setting);
}

void AmplitudeClient::SetEndpointOverride(std::optional<std::string> url) {
  OverrideSlot() = std::move(url);
}

const std::optional<std::string>& AmplitudeClient::EndpointOverride() {
  return OverrideSlot();
}

void AmplitudeClient::SetServerUrl(std::string url) {
  if (!initialized_) options_.serverUrl = std::move(url);
}

std::filesystem::path AmplitudeClient::QueueFilePath() const {
  return options_.dataDirectory / AmplitudeQueueFile::kFileName;
}

void AmplitudeClient::Init(const std::string& apiKey) {
  if (initialized_) return;
  // A last flush from an earlier Shutdown may still use state_, which is replaced below.
  EndDrain();
  initialized_ = true;
  if (apiKey.empty()) {
    log::Info("[Amplitude] No API key is set: analytics events are not sent.");
  } else {
    if (options_.dataDirectory.empty()) options_.dataDirectory = Application::PersistentDataPath();
    if (options_.appVersion.empty()) options_.appVersion = Application::Version();
    state_ = std::make_unique<Worker>();
    state_->apiKey = apiKey;
    // An injected transport is moved out and serves one Init; a later one finds null and makes the
    // HTTP transport.
    state_->transport =
        options_.transport != nullptr ? std::move(options_.transport) : MakeHttpTransport();
    // Shutdown leaves both set, so they are cleared before the new worker can look at them.
    stop_ = false;
    quitDeadline_ = 0;
    sending_ = true;
    StartWorker();
  }
  StartSession(clock_->NowMs());
}

void AmplitudeClient::StartSession(std::int64_t now) {
  sessionId_ = now;
  if (trackSessions_) Stamp("session_start", {}, now, sessionId_);
}

void AmplitudeClient::LogEvent(std::string_view eventType, AmplitudeProperties properties) {
  if (!initialized_) return;
  Stamp(eventType, std::move(properties), clock_->NowMs(), sessionId_);
}

void AmplitudeClient::Stamp(std::string_view eventType, AmplitudeProperties properties,
                            std::int64_t timeMs, std::int64_t sessionId) {
  const std::int64_t eventId = ++eventId_;
  // Observers get a reference to properties, so they run before the map is moved into the ring.
  if (OnEventLogged.HasSubscribers())
    OnEventLogged.Raise(AmplitudeLoggedEvent{eventType, properties, timeMs, sessionId, eventId});
  if (!sending_) return;
  // This thread alone writes tail_, so a relaxed load is enough. The acquire on head_ pairs with
  // the release store in Drain: a slot counted as free is no longer read by the worker.
  const std::size_t tail = tail_.load(std::memory_order_relaxed);
  const std::size_t head = head_.load(std::memory_order_acquire);
  if (tail - head >= kRingCapacity) {
    stats_.dropped.fetch_add(1, std::memory_order_relaxed);
    if (!reportedFullRing_) {
      reportedFullRing_ = true;
      log::Warning("[Amplitude] The event queue is full: events are dropped");
    }
    return;
  }
  Record& record = ring_[tail % kRingCapacity];
  record.type.assign(eventType);
  record.properties = std::move(properties);
  record.timeMs = timeMs;
  record.sessionId = sessionId;
  record.eventId = eventId;
  // Publishes the slot: the record must be complete before this release store, which Drain pairs
  // with an acquire.
  tail_.store(tail + 1, std::memory_order_release);
  // One wake-up when a batch is full, not one per event; in the background, where the worker
  // stops looking at the ring by itself, one per event.
  if (tail + 1 - head == kFlushQueueSize || backgroundSince_) Wake();
}

void AmplitudeClient::Wake() {
  wake_.store(true, std::memory_order_release);
  clock_->Notify();
}

void AmplitudeClient::OnApplicationPause(bool paused) {
  if (!initialized_) return;
  const std::int64_t now = clock_->NowMs();
  background_.store(paused, std::memory_order_release);
  if (paused) {
    backgroundSince_ = now;
    if (sending_) {
      persistRequested_ = true;
      flushRequested_ = true;
      Wake();
      StepWorkerAtOnce();
    }
    return;
  }
  if (!backgroundSince_) return;
  const std::int64_t since = *backgroundSince_;
  backgroundSince_.reset();
  // With a pause at 1'000'000, a resume at 1'299'999 keeps the session and one at 1'300'000 starts
  // a new one.
  if (now - since < kSessionTimeoutMs) return;
  // Stamped with the time the app went away and the old id, so it must come before StartSession
  // replaces sessionId_.
  if (trackSessions_) Stamp("session_end", {}, since, sessionId_);
  StartSession(now);
}

void AmplitudeClient::PostOnWorker(std::string url, std::string body) {
  if (!sending_) return;
  {
    std::lock_guard lock(postsMutex_);
    posts_.emplace_back(std::move(url), std::move(body));
  }
  Wake();
}

void AmplitudeClient::Shutdown() {
  if (sending_) {
    // The deadline is stored before stop_: a worker that saw stop_ with a deadline of 0 would find
    // no time left in StepFinal and skip the last flush.
    quitDeadline_ = (std::chrono::steady_clock::now() + kQuitFlushLimit).time_since_epoch().count();
    stop_ = true;
    Wake();
    StopWorker();
    sending_ = false;
  }
  if (!draining_) ReleaseWorker();
  initialized_ = false;
  backgroundSince_.reset();
}

// Valid only once nothing steps the worker, as it frees state_ and resets both ring ends without
// any handshake.
void AmplitudeClient::ReleaseWorker() {
  state_.reset();
  head_ = 0;
  tail_ = 0;
  background_ = false;
}

}  // namespace platform
