/*
 * Delivers the logged events and keeps the unsent ones on disk. OpenWorker comes first, since
 * StepWorker needs the device id and the restored queue. A pass runs from Top through Posts and,
 * when a batch is due, Round to Rest, where it hands back a deadline; a quit leads through Final
 * to Done. Events move from the ring to pending and leave it when an answer settles them, or go to
 * held when their tries run out. One request at a time is in flight, and a batch covers the front
 * of pending, which must not change until its answer is applied.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/io/AsideFile.h"
#include "platform/io/AtomicFile.h"
#include "platform/io/IoError.h"
#include "platform/log/Log.h"
#include "platform/services/AmplitudeAnswer.h"
#include "platform/services/AmplitudeClient.h"
#include "platform/services/AmplitudeQueueFile.h"
#include "platform/services/AmplitudeWorkerState.h"

namespace platform {
namespace {

std::string UtcStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

constexpr const char* kCorruptSuffix = ".corrupt-";

std::span<const std::byte> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// A device id the service accepts: 5 to 64 letters, digits and '-', and none of the values it
// rejects as placeholders.
bool UsableDeviceId(const std::string& id) {
  if (id.size() < 5 || id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  if (id.find_first_not_of("0-") == std::string::npos) return false;
  for (const char* bad : {"null", "none", "unknown", "nil", "undefined"})
    if (id == bad) return false;
  return true;
}

// A version 4 UUID.
std::string RandomDeviceId() {
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
  const std::uint64_t a = random(), b = random();
  char buffer[40];
  // The literal 4 is the version, and 0x8000 with 14 random bits sets the variant, so the fourth
  // group starts with 8, 9, a or b. The 36 characters and the end mark fit the buffer, and the id
  // passes UsableDeviceId.
  std::snprintf(buffer, sizeof buffer, "%08x-%04x-4%03x-%04x-%012llx",
                static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xffff),
                static_cast<unsigned>(a & 0x0fff),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return buffer;
}

nlohmann::json ToJson(const AmplitudePropertyValue& value) {
  return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

// The user's own directories for state and cache, by the XDG base directory rules.
std::vector<std::filesystem::path> DefaultFallbackDirectories() {
  std::vector<std::filesystem::path> dirs;
  const char* home = std::getenv("HOME");
  const bool hasHome = home != nullptr && *home == '/';
  for (const auto& [variable, underHome] :
       {std::pair{"XDG_STATE_HOME", ".local/state"}, std::pair{"XDG_CACHE_HOME", ".cache"}}) {
    // Relative values count as unset, and without an absolute HOME the entry is then left out.
    if (const char* set = std::getenv(variable); set != nullptr && *set == '/')
      dirs.push_back(std::filesystem::path(set) / "vantor");
    else if (hasHome)
      dirs.push_back(std::filesystem::path(home) / underHome / "vantor");
  }
  return dirs;
}

}  // namespace

// The id must be known before the first Drain, which writes it into each event. Restored events
// wait for the first interval unless at least 30 of them make up a batch.
void AmplitudeClient::OpenWorker() {
  LoadDeviceId();
  LoadQueueFile();
  state_->nextFlushAt = clock_->NowMs() + kFlushIntervalMs;
}

// Loops while there is something to do and returns only for an open request, at the end of a pass,
// or when the quit is finished. A request is settled before any phase runs, so the phase that
// started it goes on from where it stood.
AmplitudeClient::StepResult AmplitudeClient::StepWorker() {
  using Phase = Worker::Phase;
  using Request = Worker::Request;
  Worker& w = *state_;
  while (true) {
    if (w.request != Request::None) {
      std::optional<HttpResponse> response = w.transport->Poll();
      if (!response) {
        if (!WhileSending()) return {StepResult::Kind::Request, 0};
        // WhileSending asked to end the request. A made-up response then goes the same way as a
        // real one, so the bookkeeping of the batch is not skipped.
        w.transport->Abort();
        response.emplace();
        response->error = "aborted";
      }
      if (std::exchange(w.request, Request::None) == Request::Batch) {
        OnBatchAnswered(*response);
      } else if (Log() && (response->status < 200 || response->status >= 300)) {
        log::Info("[Amplitude] Post to {} not taken ({})", w.postUrl,
                  response->status != 0 ? std::to_string(response->status) : response->error);
      }
      continue;
    }
    switch (w.phase) {
      case Phase::Top:
        BeginPass();
        break;
      case Phase::Posts:
        StepPosts();
        break;
      case Phase::Round:
        StepRound();
        break;
      case Phase::Rest:
        return EndPass();
      case Phase::Final:
        StepFinal();
        break;
      case Phase::Done:
        return {StepResult::Kind::Done, 0};
    }
  }
}

void AmplitudeClient::BeginPass() {
  Worker& w = *state_;
  w.stopping = stop_.load(std::memory_order_acquire);
  wake_.store(false, std::memory_order_relaxed);
  const std::int64_t now = clock_->NowMs();
  w.passNow = now;
  const bool persistAsked = persistRequested_.exchange(false);
  // A failed batch is due as soon as its back-off ends; otherwise the interval decides.
  const bool sendDue =
      !w.pending.empty() && now >= w.backoffUntil && (w.retrying || now >= w.nextFlushAt);
  // Events reach the file before a request that may never return.
  TakeLoggedEvents(now, w.stopping || persistAsked || sendDue ||
                            flushRequested_.load(std::memory_order_acquire));
  // Nothing is in flight during this step, so the front of pending may be removed.
  TrimToBound();
  if (w.dirty || persistAsked) Persist();
  {
    std::lock_guard lock(postsMutex_);
    for (auto& post : posts_)
      w.posts.push_back(std::move(post));
    posts_.clear();
  }
  w.phase = Worker::Phase::Posts;
}

// Sends one post per call and keeps the phase, so StepWorker comes back here after each answer
// until the list is empty. Posts go ahead of batches, and on a quit they use part of the same time
// limit.
void AmplitudeClient::StepPosts() {
  Worker& w = *state_;
  if (!w.posts.empty()) {
    std::pair<std::string, std::string> post = std::move(w.posts.front());
    w.posts.pop_front();
    w.postUrl = std::move(post.first);
    w.transport->Start(w.postUrl, std::move(post.second), std::chrono::milliseconds(5000));
    w.request = Worker::Request::Post;
  } else if (w.stopping) {
    w.phase = Worker::Phase::Final;
  } else {
    BeginRound();
  }
}

// Assumes Rest and changes to Round only when pending has events, no back-off is running, and a
// flush or a full batch is due.
void AmplitudeClient::BeginRound() {
  Worker& w = *state_;
  const std::int64_t now = w.passNow;
  w.phase = Worker::Phase::Rest;
  if (w.pending.empty() || now < w.backoffUntil) return;
  // The flag is taken only if the tests before it fail. A flush asked for during a back-off or
  // with an empty queue stays set for a later pass.
  w.flushAll = now >= w.nextFlushAt || w.retrying || flushRequested_.exchange(false);
  if (!w.flushAll && w.pending.size() < kFlushQueueSize) return;
  // The events this round owes the service: all of them on a flush, else one batch. A batch
  // that is split or partly refused is finished before anything else.
  w.owed = w.flushAll ? w.pending.size() : std::min(w.pending.size(), w.batchLimit);
  w.phase = Worker::Phase::Round;
}

void AmplitudeClient::StepRound() {
  Worker& w = *state_;
  if (w.owed == 0 || w.pending.empty()) {
    w.nextFlushAt = w.passNow + kFlushIntervalMs;
    w.phase = Worker::Phase::Rest;
  } else if (stop_.load(std::memory_order_acquire)) {
    w.phase = Worker::Phase::Rest;
  } else {
    StartBatch(w.passNow, kRequestTimeout, w.owed);
  }
}

// removed is the number of events that left pending. 0 after a split keeps the round going with a
// smaller batch, while nullopt ends it until the back-off is over.
void AmplitudeClient::OnBatchAnswered(const HttpResponse& response) {
  Worker& w = *state_;
  const auto removed = ApplyAnswer(response);
  // In the final flush an answer that settles or splits the batch leaves the phase alone, and
  // StepFinal runs again for the rest. A failed batch is not repeated; its events go to the file.
  if (w.phase == Worker::Phase::Final) {
    if (!removed) {
      Persist();
      w.phase = Worker::Phase::Done;
    }
    return;
  }
  w.retrying = !removed.has_value();
  if (!removed) {
    w.nextFlushAt = w.passNow + kFlushIntervalMs;
    w.phase = Worker::Phase::Rest;
    return;
  }
  // If 3 of 30 events are refused, 27 stay owed and are sent again at once.
  w.owed -= std::min(w.owed, *removed);
  // Persist between batches so a kill loses nothing that was taken.
  if (w.dirty) Persist();
  if (w.owed == 0 && !w.flushAll && w.pending.size() >= kFlushQueueSize)
    w.owed = std::min(w.pending.size(), w.batchLimit);
}

AmplitudeClient::StepResult AmplitudeClient::EndPass() {
  Worker& w = *state_;
  if (w.dirty) Persist();
  const std::int64_t now = w.passNow;
  // A failed batch is tried again when its back-off ends, whatever the interval says.
  std::int64_t deadline = w.retrying ? w.backoffUntil : w.nextFlushAt;
  // With nothing to send, an old flush time must not cause an immediate wake-up, so the deadline
  // starts at least one interval away.
  if (w.pending.empty()) deadline = std::max(w.nextFlushAt, now + kFlushIntervalMs);
  if (w.takeAt != 0) deadline = std::min(deadline, w.takeAt);
  // In the background Stamp wakes the worker for each event, so this look every second is left
  // out.
  if (!background_.load(std::memory_order_acquire))
    deadline = std::min(deadline, now + kPersistDelayMs);
  w.phase = Worker::Phase::Top;
  return {StepResult::Kind::Until, deadline};
}

// Sends batch after batch until pending is empty, the time is up, or a back-off applies. Time left
// is measured on the steady clock, which a change of the system time does not move, while the
// back-off uses clock_.
void AmplitudeClient::StepFinal() {
  Worker& w = *state_;
  using Steady = std::chrono::steady_clock;
  const auto end = Steady::time_point(Steady::duration(quitDeadline_.load()));
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now());
  const std::int64_t now = clock_->NowMs();
  // A server that asked for a pause is not asked again on the way out: the queue file keeps
  // the events for the next run.
  const bool waiting = !w.pending.empty() && left.count() > 0 && now < w.backoffUntil;
  if (waiting && Log())
    log::Info("[Amplitude] Not sending {} events before quitting: waiting for the service",
              w.pending.size());
  if (w.pending.empty() || left.count() <= 0 || waiting) {
    Persist();
    w.phase = Worker::Phase::Done;
    return;
  }
  // The time left is the timeout, so one slow request does not outlast the quit.
  StartBatch(now, left, w.pending.size());
}

// With two events, the first logged at 5000, it takes nothing until 6000; a count of 30 or force
// does not wait.
bool AmplitudeClient::TakeLoggedEvents(std::int64_t now, bool force) {
  Worker& w = *state_;
  // Due a second after the oldest of them was logged, by the time the event carries.
  auto due = [this](std::size_t head) {
    return ring_[head % kRingCapacity].timeMs + kPersistDelayMs;
  };
  std::size_t head = head_.load(std::memory_order_relaxed);
  std::size_t tail = tail_.load(std::memory_order_acquire);
  w.takeAt = head != tail ? due(head) : 0;
  if (head == tail || (!force && tail - head < kFlushQueueSize && now < w.takeAt)) return false;
  w.ringSince = ring_[head % kRingCapacity].timeMs;
  Drain();
  // Read again because the main thread may have added events while Drain ran.
  head = head_.load(std::memory_order_relaxed);
  tail = tail_.load(std::memory_order_acquire);
  w.takeAt = head != tail ? due(head) : 0;
  return true;
}

void AmplitudeClient::Drain() {
  Worker& w = *state_;
  // Events that find the queue empty start the flush interval from when they were logged.
  if (w.pending.empty()) w.nextFlushAt = std::max(w.nextFlushAt, w.ringSince + kFlushIntervalMs);
  std::size_t head = head_.load(std::memory_order_relaxed);
  const std::size_t tail = tail_.load(std::memory_order_acquire);
  for (; head != tail; ++head) {
    Record& r = ring_[head % kRingCapacity];
    nlohmann::json properties = nlohmann::json::object();
    for (const auto& [key, value] : r.properties)
      properties[key] = ToJson(value);
    // The slot keeps its map: the main thread frees it when it writes the slot again, so the
    // event's memory is made and freed on one thread.
    const std::string insertId =
        w.deviceId + "-" + std::to_string(r.sessionId) + "-" + std::to_string(r.eventId);
    // Event numbers start over in each run, and the session's start time in insert_id keeps those
    // runs apart. The id is fixed in the text here, so a repeated send carries the same one and
    // the service can recognise the event.
    const nlohmann::json event = {{"event_type", r.type},
                                  {"device_id", w.deviceId},
                                  {"session_id", r.sessionId},
                                  {"time", r.timeMs},
                                  {"insert_id", insertId},
                                  {"event_id", r.eventId},
                                  {"app_version", options_.appVersion},
                                  {"platform", options_.platformName},
                                  {"os_name", options_.osName},
                                  {"event_properties", std::move(properties)}};
    // Text that is not valid UTF-8 gets replacement characters; the strict mode of dump would
    // throw.
    w.pending.push_back({event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0});
    w.dirty = true;
    // Gives the slot back to the main thread, so it must follow the last read of r.
    head_.store(head + 1, std::memory_order_release);
  }
}

void AmplitudeClient::TrimToBound() {
  Worker& w = *state_;
  // The oldest events go first, and the held ones are the oldest.
  while (w.held.size() + w.pending.size() > AmplitudeQueueFile::kMaxEvents) {
    if (!w.held.empty())
      w.held.pop_front();
    else
      w.pending.pop_front();
    stats_.dropped.fetch_add(1, std::memory_order_relaxed);
    w.dirty = true;
  }
}

// Called after each poll without an answer. It may add to the back of pending and write the file,
// but it does not trim, since the batch is at the front.
bool AmplitudeClient::WhileSending() {
  // A pause asks for the file at once; the events logged meanwhile are due within a second.
  const bool persistAsked = persistRequested_.exchange(false);
  if (TakeLoggedEvents(clock_->NowMs(), persistAsked) || persistAsked) Persist();
  return QuitExpired();
}

void AmplitudeClient::StartBatch(std::int64_t now, std::chrono::milliseconds timeout,
                                 std::size_t most) {
  Worker& w = *state_;
  const std::size_t count = std::min({w.pending.size(), w.batchLimit, most});
  std::string body =
      R"({"api_key":)" +
      nlohmann::json(w.apiKey).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
      R"(,"events":[)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    body += w.pending[i].json;
  }
  body += "]}";
  // A quit gives a request that is under way the same last 2 s as the final flush. Events
  // logged meanwhile join the back of `pending`: the batch at its front stays as it is.
  w.transport->Start(options_.serverUrl, std::move(body), timeout);
  w.request = Worker::Request::Batch;
  // ApplyAnswer needs the count as sent, because pending can grow before the answer comes.
  w.batchCount = count;
  w.batchNow = now;
}

// Settled events are removed from pending and their number is returned; otherwise the batch limit
// or the back-off changes for the next try. A removal also sets dirty, which makes the caller
// write the file.
std::optional<std::size_t> AmplitudeClient::ApplyAnswer(const HttpResponse& response) {
  Worker& w = *state_;
  const std::size_t count = w.batchCount;
  const std::int64_t now = w.batchNow;
  stats_.requests.fetch_add(1, std::memory_order_relaxed);
  const AmplitudeAnswer answer = ParseAmplitudeAnswer(response.status, response.body, count);
  auto drop = [&](std::size_t n) {
    w.pending.erase(w.pending.begin(), w.pending.begin() + static_cast<std::ptrdiff_t>(n));
    w.dirty = true;
  };
  switch (answer.action) {
    case AmplitudeAction::Done:
      drop(count);
      stats_.delivered.fetch_add(count, std::memory_order_relaxed);
      w.failureStreak = 0;
      // A "too large" answer was about the events of its batch: later ones may go in full.
      w.batchLimit = std::min(kMaxBatchSize, w.batchLimit * 2);
      if (Log()) log::Info("[Amplitude] Sent {} events", count);
      return count;
    case AmplitudeAction::DropBatch:
      drop(count);
      stats_.dropped.fetch_add(count, std::memory_order_relaxed);
      w.failureStreak = 0;
      log::Warning("[Amplitude] The service refused a batch of {} events (status {}); dropped",
                   count, response.status);
      return count;
    case AmplitudeAction::DropEvents: {
      // Back to front, so the earlier indexes stay valid.
      for (auto it = answer.droppedIndexes.rbegin(); it != answer.droppedIndexes.rend(); ++it)
        w.pending.erase(w.pending.begin() + static_cast<std::ptrdiff_t>(*it));
      w.dirty = true;
      stats_.dropped.fetch_add(answer.droppedIndexes.size(), std::memory_order_relaxed);
      log::Warning("[Amplitude] The service refused {} of {} events as invalid; dropped them",
                   answer.droppedIndexes.size(), count);
      return answer.droppedIndexes.size();
    }
    case AmplitudeAction::Split:
      if (count == 1) {
        drop(1);
        stats_.dropped.fetch_add(1, std::memory_order_relaxed);
        log::Warning("[Amplitude] An event is too large for the service; dropped it");
        return 1;
      }
      // count is within the old limit, so the limit shrinks with each refusal: 100, 50, 25 and so
      // on down to single events, which are dropped above.
      w.batchLimit = std::max<std::size_t>(1, count / 2);
      return 0;
    case AmplitudeAction::Throttled:
    case AmplitudeAction::Retry: {
      const bool answered = response.status != 0;
      // Without an answer no try is counted, so being offline does not use up the events' tries.
      if (answered) HoldTriedOut(count, response.status);
      ++w.failureStreak;
      // The wait doubles with the streak: 1, 2, 4, 8 and 16 s, then 32 s is cut to 30. The shift
      // stops at 5, so a long streak cannot overflow.
      std::int64_t wait =
          std::min<std::int64_t>(kMaxBackoffMs, 1000LL << std::min(w.failureStreak - 1, 5));
      if (answer.action == AmplitudeAction::Throttled) wait = kThrottledWaitMs;
      if (response.status == 429 || response.status == 503) {
        // An asked wait replaces the computed one even when it is shorter: 0 becomes 1 s and 600 s
        // becomes 300 s. Without a readable header the wait above stands.
        if (const auto asked = ParseRetryAfter(response.retryAfter, now))
          wait = std::clamp(*asked, kMinRetryAfterMs, kMaxRetryAfterMs);
      }
      w.backoffUntil = now + wait;
      if (Log())
        log::Info("[Amplitude] Batch of {} events not taken ({}); trying again in {} s", count,
                  answered ? std::to_string(response.status) : response.error, wait / 1000);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Closes the gaps in place: kept is the next free slot among the first count. With tries of 7, 2
// and 7 the outer two reach 8 and go to held, the middle one moves to slot 0, and slots 1 and 2
// are erased. Events behind the batch are not counted.
void AmplitudeClient::HoldTriedOut(std::size_t count, long status) {
  Worker& w = *state_;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (++w.pending[i].tries < kMaxTries) {
      if (kept != i) w.pending[kept] = std::move(w.pending[i]);
      ++kept;
    } else {
      w.held.push_back(std::move(w.pending[i].json));
    }
  }
  if (kept == count) return;
  w.pending.erase(w.pending.begin() + static_cast<std::ptrdiff_t>(kept),
                  w.pending.begin() + static_cast<std::ptrdiff_t>(count));
  w.dirty = true;
  stats_.held.fetch_add(count - kept, std::memory_order_relaxed);
  log::Warning(
      "[Amplitude] {} events were not taken after {} tries (status {}); they are kept for the "
      "next run",
      count - kept, kMaxTries, status);
}

bool AmplitudeClient::QuitExpired() const {
  const auto deadline = quitDeadline_.load(std::memory_order_acquire);
  return deadline != 0 && std::chrono::steady_clock::now().time_since_epoch().count() > deadline;
}

// Writes held and pending as one list, held first because those events are older. Events of a
// batch in flight are included, since they stay in pending until they are answered. Failures are
// reported here and do not reach the caller.
void AmplitudeClient::Persist() {
  Worker& w = *state_;
  const auto path = QueueFilePath();
  try {
    // With nothing left to keep the file goes away, so the next run does not send delivered events
    // again.
    if (w.pending.empty() && w.held.empty()) {
      if (w.fileExists || io::FileExists(path)) std::filesystem::remove(path);
      w.fileExists = false;
    } else {
      // The newest events within the file's bound; more wait only while a batch is under way.
      std::size_t skip = w.held.size() + w.pending.size();
      // With 2 held and 5001 pending, 5003 - 5000 leaves 3 to skip: both held events and the
      // oldest pending one.
      skip -= std::min(skip, AmplitudeQueueFile::kMaxEvents);
      std::vector<std::string> events;
      events.reserve(w.held.size() + w.pending.size() - skip);
      for (const auto& e : w.held)
        if (skip > 0)
          --skip;
        else
          events.push_back(e);
      for (const auto& e : w.pending)
        if (skip > 0)
          --skip;
        else
          events.push_back(e.json);
      io::WriteFileAtomically(path, AsBytes(AmplitudeQueueFile::Encode(events)));
      w.fileExists = true;
    }
    w.dirty = false;
    w.reportedPersistFailure = false;
  } catch (const std::exception& e) {
    // Cleared on failure too, so the next change of the queue tries again, not every pass. The
    // warning comes once, until a write succeeds.
    w.dirty = false;
    if (!w.reportedPersistFailure)
      log::Warning("[Amplitude] Could not keep the unsent events in {}: {}", path.string(),
                   e.what());
    w.reportedPersistFailure = true;
  }
}

// Looks for an id in all directories before making one, since a new id would count as a new
// device. An id found in a fallback directory is used without copying it to the data directory.
void AmplitudeClient::LoadDeviceId() {
  Worker& w = *state_;
  // The data directory is first and duplicates are left out, so index 0 below stands for it.
  std::vector<std::filesystem::path> dirs{options_.dataDirectory};
  for (auto& dir : options_.fallbackDirectories.value_or(DefaultFallbackDirectories()))
    if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
      dirs.push_back(std::move(dir));
  for (const auto& dir : dirs) {
    const auto path = dir / kDeviceIdFileName;
    try {
      if (auto bytes = io::ReadRegularFile(path, 256)) {
        std::string id(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())))
          id.pop_back();
        if (UsableDeviceId(id)) {
          w.deviceId = id;
          return;
        }
      }
    } catch (const std::exception& e) {
      log::Warning("[Amplitude] Could not read the device id from {}: {}", path.string(), e.what());
    }
  }
  w.deviceId = RandomDeviceId();
  std::string problem;
  // The first directory that takes the file ends the loop. Success at any index but 0 means the
  // data directory failed, so the queue file is expected to fail as well and its warning is
  // switched off in advance.
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    try {
      std::filesystem::create_directories(dirs[i]);
      io::WriteFileAtomically(dirs[i] / kDeviceIdFileName, AsBytes(w.deviceId + "\n"));
    } catch (const std::exception& e) {
      if (i == 0) problem = e.what();
      continue;
    }
    if (i == 0) return;
    log::Warning(
        "[Amplitude] The data directory {} cannot be written ({}): unsent events cannot be kept "
        "for the next run; the device id is kept in {}",
        options_.dataDirectory.string(), problem, dirs[i].string());
    w.reportedPersistFailure = true;
    return;
  }
  // Said once: the queue file's writes fail the same way and stay quiet.
  log::Warning(
      "[Amplitude] The data directory {} cannot be written ({}): unsent events and the device id "
      "cannot be kept for the next run, which will count as a new device",
      options_.dataDirectory.string(), problem);
  w.reportedPersistFailure = true;
}

// Restored events enter pending before any from the ring, so older events stay in front. Tries are
// not stored, so each event starts the new run at 0, also one that was held before.
void AmplitudeClient::LoadQueueFile() {
  Worker& w = *state_;
  const auto path = QueueFilePath();
  io::RemoveStaleTemporaryFiles(path);
  std::string problem;
  try {
    const auto bytes = io::ReadRegularFile(path, AmplitudeQueueFile::kMaxBytes);
    if (!bytes) return;
    w.fileExists = true;
    auto decoded = AmplitudeQueueFile::Decode(*bytes);
    for (auto& event : decoded.events)
      w.pending.push_back({std::move(event), 0});
    stats_.restored.fetch_add(w.pending.size(), std::memory_order_relaxed);
    if (!decoded.skipped.empty()) {
      // The file is written again without them.
      w.dirty = true;
      stats_.dropped.fetch_add(decoded.skipped.size(), std::memory_order_relaxed);
      log::Warning("[Amplitude] Dropped {} unusable events of the queue file {} ({}{})",
                   decoded.skipped.size(), path.string(), decoded.skipped.front(),
                   decoded.skipped.size() > 1 ? "; ..." : "");
    }
    if (Log() && !w.pending.empty())
      log::Info("[Amplitude] {} unsent events from the last run are queued", w.pending.size());
    return;
  } catch (const io::IoError& e) {
    // Not a regular file, too large: set aside like a damaged one.
    problem = e.what();
  } catch (const std::exception& e) {
    problem = e.what();
  }
  w.pending.clear();
  try {
    // The unusable file gets another name, so the next write does not replace it.
    const auto aside = io::MoveAside(path, std::string(kCorruptSuffix) + UtcStamp());
    w.fileExists = false;
    log::Error(
        "[Amplitude] Queue file {} cannot be used ({}); moved it to {} and starting with "
        "an empty queue",
        path.string(), problem, aside.string());
    io::RemoveOldAsideEntries(path, kCorruptSuffix, AmplitudeQueueFile::kKeptCorruptCopies);
  } catch (const std::exception& e) {
    log::Error(
        "[Amplitude] Queue file {} cannot be used ({}) and could not be moved aside ({}); "
        "starting with an empty queue",
        path.string(), problem, e.what());
  }
}

}  // namespace platform
