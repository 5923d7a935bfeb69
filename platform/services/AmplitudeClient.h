#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Event.h"
#include "platform/services/HttpTransport.h"
#include "platform/services/ServiceClock.h"

namespace platform {

using AmplitudePropertyValue = std::variant<std::string, std::int64_t, double, bool>;
using AmplitudeProperties = std::map<std::string, AmplitudePropertyValue, std::less<>>;

// An event as the game logged it, for observers on the main thread (the trace). Valid during
// the notification only.
struct AmplitudeLoggedEvent {
  std::string_view eventType;
  const AmplitudeProperties& properties;
  std::int64_t timeMs;     // ms since the Unix epoch
  std::int64_t sessionId;  // the session's start time, ms since the Unix epoch
  std::int64_t eventId;
};

// Statistics of a client's worker; read from any thread.
struct AmplitudeStats {
  std::atomic<std::uint64_t> delivered{0};  // events the service took
  std::atomic<std::uint64_t> dropped{0};    // events refused, unusable, or lost to a full queue
  std::atomic<std::uint64_t> held{0};      // events that used up their tries: kept for the next run
  std::atomic<std::uint64_t> requests{0};  // batches posted (answered or not)
  std::atomic<std::uint64_t> restored{0};  // events read back from the queue file
};

// A client of the Amplitude HTTP V2 API. The game logs on the main thread: LogEvent stamps the
// event (time, session, event id) and pushes it into a bounded single-producer ring, with no
// I/O; the worker takes the events from the ring within kPersistDelayMs and writes them to a
// queue file in the data directory before it sends them, sends batches every 10 s or once 30
// are waiting, follows the service's answers, and rewrites the file whenever the undelivered
// events change, so a crash loses at most the last second and the rest is sent after the next
// start. The worker is one non-blocking step (StepWorker) over an asynchronous transport: a
// thread runs it on the desktop, the main loop's frames in the browser build (StepWorkers).
// The API key goes into request bodies only: it is never logged.
class AmplitudeClient {
 public:
  static constexpr const char* kDefaultEndpoint = "https://api2.amplitude.com/2/httpapi";
  static constexpr const char* kEuEndpoint = "https://api.eu.amplitude.com/2/httpapi";
  static constexpr const char* kDeviceIdFileName = "analytics-device-id";
  static constexpr std::int64_t kFlushIntervalMs = 10'000;
  static constexpr std::size_t kFlushQueueSize = 30;
  // Most events in one request; halved after a "too large" answer, doubled back after each
  // batch the service takes.
  static constexpr std::size_t kMaxBatchSize = 100;
  // The longest a logged event waits in memory before the worker writes it to the queue file;
  // events logged within it share one write.
  static constexpr std::int64_t kPersistDelayMs = 1'000;
  // Time in the background after which the next resume starts a new session.
  static constexpr std::int64_t kSessionTimeoutMs = 5 * 60'000;
  static constexpr std::int64_t kThrottledWaitMs = 30'000;
  static constexpr std::int64_t kMaxBackoffMs = 30'000;
  // The bounds of a wait a 429 or 503 asks for with Retry-After.
  static constexpr std::int64_t kMinRetryAfterMs = 1'000;
  static constexpr std::int64_t kMaxRetryAfterMs = 5 * 60'000;
  // Answered failures (429, 5xx) an event takes in one run; after them it is not sent again
  // until the next run, and waits in the queue file. A server that does not answer at all is
  // tried again without limit.
  static constexpr int kMaxTries = 8;
  static constexpr std::size_t kRingCapacity = 1024;
  static constexpr std::chrono::milliseconds kRequestTimeout{10'000};
  // The most a quit waits for the last flush.
  static constexpr std::chrono::milliseconds kQuitFlushLimit{2'000};

  struct Options {
    // Where the device id and the queue file live; the app's data directory when empty.
    std::filesystem::path dataDirectory;
    // Where the device id is kept, in this order, when the data directory cannot be written:
    // the user's state and cache directories when unset.
    std::optional<std::vector<std::filesystem::path>> fallbackDirectories;
    std::string serverUrl = kDefaultEndpoint;
    // The app's version when empty.
    std::string appVersion;
    std::string platformName = "Linux";
    std::string osName = "linux";
    // The system clock when null.
    std::shared_ptr<ServiceClock> clock;
    // libcurl when null.
    std::unique_ptr<HttpTransport> transport;
  };

  AmplitudeClient();
  explicit AmplitudeClient(Options options);
  // Shuts down (see Shutdown).
  ~AmplitudeClient();
  AmplitudeClient(const AmplitudeClient&) = delete;
  AmplitudeClient& operator=(const AmplitudeClient&) = delete;

  // The shared default instance, made on first use with default options; it lives as long as
  // the process, so references to it stay valid.
  static AmplitudeClient& Instance();
  // Shuts the shared instance down and puts it back to its defaults (tests).
  static void ResetInstance();

  // The endpoint of a setting: "" or "US" Amplitude's, "EU" the EU data centre's, anything else
  // is taken as a URL. A set override (the command line) wins over every setting.
  static std::string ResolveEndpoint(std::string_view setting);
  static void SetEndpointOverride(std::optional<std::string> url);
  static const std::optional<std::string>& EndpointOverride();

  // Main thread, before Init.
  void SetLogging(bool on) { logging_ = on; }
  void TrackSessionEvents(bool on) { trackSessions_ = on; }
  void SetServerUrl(std::string url);

  // Starts a session and, with a key, the worker. An empty key disables sending (one info
  // line); events are still stamped and observed. A second Init does nothing.
  void Init(const std::string& apiKey);
  // Main thread. Never blocks on the network, the disk or the worker.
  void LogEvent(std::string_view eventType, AmplitudeProperties properties = {});
  // Main thread: the app went to the background (paused) or came back. Going away asks the
  // worker to write the queue file and flush; coming back after kSessionTimeoutMs starts a new
  // session (with session_end / session_start events when tracking them).
  void OnApplicationPause(bool paused);
  // Posts a JSON body once through the worker, best effort (the social SDK's activation).
  void PostOnWorker(std::string url, std::string body);
  // Stops the worker after one last flush of at most kQuitFlushLimit, writing what is left to
  // the queue file. The client can be initialised again afterwards. In the browser build, which
  // cannot wait, the last flush goes on in the frames that follow (StepWorkers).
  void Shutdown();

  // The main loop, every frame: moves the browser build's workers on without blocking (their
  // requests are the page's fetches, answered between frames). True while a client still has a
  // worker: a running one, or the last flush of one that was shut down. Does nothing on the
  // desktop, whose workers are threads.
  static bool StepWorkers();

  bool Initialized() const { return initialized_; }
  bool SendingEnabled() const { return sending_; }
  std::int64_t SessionId() const { return sessionId_; }
  std::int64_t LastEventId() const { return eventId_; }
  const std::string& ServerUrl() const { return options_.serverUrl; }
  const AmplitudeStats& Stats() const { return stats_; }
  std::filesystem::path QueueFilePath() const;

  // Every event logged by any client, on the main thread, before it is queued.
  static inline Event<const AmplitudeLoggedEvent&> OnEventLogged;

 private:
  struct Record {
    std::string type;
    AmplitudeProperties properties;
    std::int64_t timeMs = 0;
    std::int64_t sessionId = -1;
    std::int64_t eventId = 0;
  };
  class Worker;
  // What the worker waits for after a step: the request in flight, a time (or a wake-up), or
  // nothing more (the last flush is over).
  struct StepResult {
    enum class Kind { Request, Until, Done };
    Kind kind = Kind::Until;
    std::int64_t deadline = 0;  // for Until: ms since the Unix epoch
  };

  void Stamp(std::string_view eventType, AmplitudeProperties properties, std::int64_t timeMs,
             std::int64_t sessionId);
  void StartSession(std::int64_t now);
  void Wake();

  // The build's way of running the worker (AmplitudeWorkerThread.cpp on the desktop,
  // AmplitudeWorkerFrame.cpp in the browser build).
  void StartWorker();
  // Asks for the quit and its last flush; the thread's is over when it returns.
  void StopWorker();
  // The app went to the background: the browser build writes the queue file at once, since the
  // page may not get another frame.
  void StepWorkerAtOnce();
  // Ends a last flush still going on in the browser build's frames, keeping what it has not
  // delivered in the queue file.
  void EndDrain();
  // Main thread: the worker is gone; back to no worker.
  void ReleaseWorker();

  // The worker (AmplitudeWorker.cpp), on its thread or in the frames.
  void OpenWorker();
  // Does everything due now without blocking, and says what to wait for.
  StepResult StepWorker();
  void BeginPass();
  void StepPosts();
  // Starts a round of the batches that are due (Round), or rests.
  void BeginRound();
  void StepRound();
  void StepFinal();
  void OnBatchAnswered(const HttpResponse& response);
  StepResult EndPass();
  void LoadDeviceId();
  void LoadQueueFile();
  // Takes the logged events from the ring when they are due: `force`d, 30 waiting, or
  // kPersistDelayMs after the first of them was seen. True when it took any.
  bool TakeLoggedEvents(std::int64_t now, bool force);
  void Drain();
  // Drops the oldest events beyond the queue file's bound; never while a batch is under way.
  void TrimToBound();
  // What the worker does while a request waits for its answer; true ends the request.
  bool WhileSending();
  // Posts a batch of at most `most` events from the front of the queue.
  void StartBatch(std::int64_t now, std::chrono::milliseconds timeout, std::size_t most);
  // Follows the answer to the batch in flight: the number of events that left the queue, or
  // nullopt when the batch must wait for a back-off.
  std::optional<std::size_t> ApplyAnswer(const HttpResponse& response);
  // Counts an answered failure against each of the first `count` pending events and moves
  // those that used up their tries to the held ones.
  void HoldTriedOut(std::size_t count, long status);
  // True once a quit's 2 s are over.
  bool QuitExpired() const;
  void Persist();
  bool Log() const { return logging_.load(std::memory_order_relaxed); }

  Options options_;
  std::shared_ptr<ServiceClock> clock_;
  std::atomic<bool> logging_{true};
  bool trackSessions_ = false;
  bool initialized_ = false;
  // Init started a worker, and Shutdown has not stopped it.
  bool sending_ = false;
  // Browser build: Shutdown left the last flush to the coming frames.
  bool draining_ = false;
  std::int64_t sessionId_ = -1;
  std::int64_t eventId_ = 0;
  std::optional<std::int64_t> backgroundSince_;
  bool reportedFullRing_ = false;

  // The ring: written by the main thread at tail_, read by the worker at head_.
  std::vector<Record> ring_;
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
  // The app is in the background. In the foreground the worker looks at the ring every
  // kPersistDelayMs, so logging never wakes it for that; in the background each event does.
  std::atomic<bool> background_{false};

  std::atomic<bool> stop_{false};
  // Steady-clock ticks by which a quit ends the worker's requests; 0 until a quit.
  std::atomic<std::chrono::steady_clock::rep> quitDeadline_{0};
  std::atomic<bool> wake_{false};
  std::atomic<bool> persistRequested_{false};
  std::atomic<bool> flushRequested_{false};
  std::mutex postsMutex_;
  std::vector<std::pair<std::string, std::string>> posts_;

  AmplitudeStats stats_;
  std::unique_ptr<Worker> state_;
  std::thread worker_;
};

}  // namespace platform
