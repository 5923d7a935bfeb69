/*
 * Runs the analytics worker thread: it takes logged events out of the ring, turns them into JSON
 * text, posts them in batches and mirrors the undelivered ones in the queue file. RunWorker
 * repeats Drain, SendPosts, SendDue and Persist, then sleeps until a deadline or a wake. The
 * Worker state needs no lock because one thread owns it; the main thread is met through atomics
 * and the mutex around posts_. SendBatch decides from the service's answer which events leave the
 * queue, and its optional result steers both SendDue and FinalFlush.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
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

// Has no colons or spaces, so it can go straight into a file name.
std::string UtcStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

std::span<const std::byte> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// A device id the service accepts: 5 to 64 letters, digits and '-', and none of the values it
// rejects as placeholders.
bool UsableDeviceId(const std::string& id) {
  if (id.size() < 5 || id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  // Catches an id made of zeros and dashes alone, such as an all-zero UUID.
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
  // The high 32 bits of a fill the first group, the next 16 the second, and its low 12 follow the
  // fixed version digit 4. OR-ing 0x8000 onto 14 bits of b makes the fourth group start with 8, 9,
  // a or b, the UUID variant. The result is 36 characters, within the limit of UsableDeviceId.
  std::snprintf(buffer, sizeof buffer, "%08x-%04x-4%03x-%04x-%012llx",
                static_cast<unsigned>(a >> 32), static_cast<unsigned>((a >> 16) & 0xffff),
                static_cast<unsigned>(a & 0x0fff),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return buffer;
}

// Keeps the variant's type, so an integer stays an integer and a bool a bool in the JSON. A NaN or
// infinite double is written as null by the later dump.
nlohmann::json ToJson(const AmplitudePropertyValue& value) {
  return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

}  // namespace

void AmplitudeClient::RunWorker() {
  Worker& w = *state_;
  LoadDeviceId();
  LoadQueueFile();
  w.nextFlushAt = clock_->NowMs() + kFlushIntervalMs;
  while (true) {
    // Read before Drain, so the pass that sees the stop still empties the ring and sends the
    // waiting posts before it leaves the loop.
    const bool stopping = stop_.load(std::memory_order_acquire);
    // Cleared before the work, not after it: a wake that comes during the pass stays set and ends
    // the wait below at once.
    wake_.store(false, std::memory_order_relaxed);
    Drain();
    SendPosts();
    if (stopping) break;
    const std::int64_t now = clock_->NowMs();
    SendDue(now);
    if (w.dirty || persistRequested_.exchange(false)) Persist();
    // A failed batch is tried again when its back-off ends, whatever the interval says.
    std::int64_t deadline = w.retrying ? w.backoffUntil : w.nextFlushAt;
    // With nothing queued, SendDue returns without moving nextFlushAt, which may then lie in the
    // past and would make this loop spin. At now = 25,000 with nextFlushAt = 10,000 the wait runs
    // until 35,000 instead.
    if (w.pending.empty()) deadline = std::max(w.nextFlushAt, now + kFlushIntervalMs);
    clock_->WaitUntil(deadline, [this] {
      return wake_.load(std::memory_order_acquire) || stop_.load(std::memory_order_acquire);
    });
  }
  // FinalFlush does not touch the file itself; the Persist after it records what is left, or
  // removes the file when the queue is empty.
  FinalFlush();
  Persist();
}

// head and tail count on without wrapping and are reduced to a slot on access: index 1030 is slot
// 6 of 1024. The acquire on tail_ keeps the slot reads from moving ahead of it.
void AmplitudeClient::Drain() {
  Worker& w = *state_;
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
    // The insert_id becomes part of the stored text, so an event sent again after a lost answer or
    // a restart carries the same id, by which Amplitude recognises duplicates.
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
    // Text from the game may hold invalid UTF-8; the replace handler substitutes those bytes,
    // where the default one would throw out of Drain.
    w.pending.push_back(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    w.dirty = true;
    // Released after the slot has been read, because from here on the main thread may write it
    // again.
    head_.store(head + 1, std::memory_order_release);
  }
  // Bounded: the oldest events go first.
  while (w.pending.size() > AmplitudeQueueFile::kMaxEvents) {
    // With 4,990 events waiting and 20 drained, ten are dropped. dirty is already set, since
    // Decode's limit means that only the pushes above can exceed the bound.
    w.pending.pop_front();
    stats_.dropped.fetch_add(1, std::memory_order_relaxed);
  }
}

void AmplitudeClient::SendPosts() {
  std::vector<std::pair<std::string, std::string>> posts;
  {
    // The lock covers just the swap, so a caller adding a post does not wait for the network. The
    // swapped-out posts are tried once and forgotten, whatever the answer.
    std::lock_guard lock(postsMutex_);
    posts.swap(posts_);
  }
  for (const auto& [url, body] : posts) {
    const HttpResponse response = state_->transport->PostJson(
        url, body, std::chrono::milliseconds(5000), [this] { return QuitExpired(); });
    if (Log() && (response.status < 200 || response.status >= 300))
      log::Info("[Amplitude] Post to {} not taken ({})", url,
                response.status != 0 ? std::to_string(response.status) : response.error);
  }
}

void AmplitudeClient::SendDue(std::int64_t now) {
  Worker& w = *state_;
  // Returning here leaves flushRequested_ set, so a flush asked for during a back-off still
  // happens when the back-off is over.
  if (w.pending.empty() || now < w.backoffUntil) return;
  const bool flushAll = now >= w.nextFlushAt || w.retrying || flushRequested_.exchange(false);
  if (!flushAll && w.pending.size() < kFlushQueueSize) return;
  // The events this round owes the service: all of them on a flush, else one batch. A batch
  // that is split or partly refused is finished before anything else.
  std::size_t owed = flushAll ? w.pending.size() : std::min(w.pending.size(), w.batchLimit);
  // A flush of 250 events goes out as 100, 100 and 50. After a split SendBatch returns 0, owed
  // stays the same and the next round sends a smaller batch.
  while (owed > 0 && !w.pending.empty()) {
    if (stop_.load(std::memory_order_acquire)) return;
    const auto removed = SendBatch(now, kRequestTimeout, owed);
    w.retrying = !removed.has_value();
    if (!removed) break;
    owed -= std::min(owed, *removed);
    // Persist between batches so a kill loses nothing that was taken.
    if (w.dirty) Persist();
    // Goes on while a full threshold is still waiting: of 130 events the first batch takes 100,
    // and the 30 left are sent in the same call.
    if (owed == 0 && !flushAll && w.pending.size() >= kFlushQueueSize)
      owed = std::min(w.pending.size(), w.batchLimit);
  }
  // Also reached after a failure, but RunWorker then waits for backoffUntil, as retrying is set.
  w.nextFlushAt = now + kFlushIntervalMs;
}

std::optional<std::size_t> AmplitudeClient::SendBatch(std::int64_t now,
                                                      std::chrono::milliseconds timeout,
                                                      std::size_t most) {
  Worker& w = *state_;
  // The batch is a run from the front of pending, so answer indexes can be used as queue indexes.
  // Callers must not call this with an empty queue.
  const std::size_t count = std::min({w.pending.size(), w.batchLimit, most});
  std::string body =
      R"({"api_key":)" +
      nlohmann::json(w.apiKey).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
      R"(,"events":[)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    body += w.pending[i];
  }
  body += "]}";
  // A quit gives a request that is under way the same last 2 s as the final flush.
  const HttpResponse response =
      w.transport->PostJson(options_.serverUrl, body, timeout, [this] { return QuitExpired(); });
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
      w.answeredTries = w.unansweredTries = 0;
      if (Log()) log::Info("[Amplitude] Sent {} events", count);
      return count;
    case AmplitudeAction::DropBatch:
      drop(count);
      stats_.dropped.fetch_add(count, std::memory_order_relaxed);
      w.answeredTries = w.unansweredTries = 0;
      log::Warning("[Amplitude] The service refused a batch of {} events (status {}); dropped",
                   count, response.status);
      return count;
    // Needs the indexes in ascending order, without repeats. The events not refused stay queued
    // and are sent again: with 3 of 100 refused, SendDue still owes 97.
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
      // Halves the size actually sent, not the old limit, so a batch of 20 that is too large leads
      // to 10. The lower limit stays in force for later batches.
      w.batchLimit = std::max<std::size_t>(1, count / 2);
      // Zero is a result, unlike nullopt: nothing left the queue, yet the caller may send again at
      // once.
      return 0;
    case AmplitudeAction::Throttled:
    case AmplitudeAction::Retry: {
      const bool answered = response.status != 0;
      // The eighth answered failure drops the batch. With plain retries the seven waits before it
      // are 1, 2, 4, 8, 16, 30 and 30 s.
      if (answered && ++w.answeredTries >= kMaxTries) {
        drop(count);
        stats_.dropped.fetch_add(count, std::memory_order_relaxed);
        w.answeredTries = 0;
        log::Warning("[Amplitude] Gave up a batch of {} events after {} tries (status {})", count,
                     kMaxTries, response.status);
        return count;
      }
      const int tries = answered ? w.answeredTries : ++w.unansweredTries;
      // The shift is capped at 5 because unanswered tries have no limit and would overflow it. The
      // sixth try gives 32,000 ms, cut to 30,000.
      std::int64_t wait = std::min<std::int64_t>(kMaxBackoffMs, 1000LL << std::min(tries - 1, 5));
      if (answer.action == AmplitudeAction::Throttled) wait = kThrottledWaitMs;
      w.backoffUntil = now + wait;
      if (Log())
        log::Info("[Amplitude] Batch of {} events not taken ({}); trying again in {} s", count,
                  answered ? std::to_string(response.status) : response.error, wait / 1000);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Polled while a request is running, so a quit can cut off a request that was started with a
// longer timeout.
bool AmplitudeClient::QuitExpired() const {
  const auto deadline = quitDeadline_.load(std::memory_order_acquire);
  return deadline != 0 && std::chrono::steady_clock::now().time_since_epoch().count() > deadline;
}

void AmplitudeClient::FinalFlush() {
  Worker& w = *state_;
  using Steady = std::chrono::steady_clock;
  // Rebuilds the time point from raw ticks, so quitDeadline_ must be stored before stop_ is seen
  // here.
  const auto end = Steady::time_point(Steady::duration(quitDeadline_.load()));
  while (!w.pending.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now());
    // The cast truncates, so 0.4 ms left counts as none. Zero must not reach the transport, since
    // libcurl takes a timeout of 0 as no limit.
    if (left.count() <= 0) break;
    // Tests whether there is a result, not its value, so a split goes on with smaller batches. A
    // back-off still running is ignored: a quit tries at once.
    if (!SendBatch(clock_->NowMs(), left, w.pending.size())) break;
  }
}

void AmplitudeClient::Persist() {
  Worker& w = *state_;
  const auto path = QueueFilePath();
  try {
    if (w.pending.empty()) {
      if (w.fileExists || io::FileExists(path)) std::filesystem::remove(path);
      w.fileExists = false;
    } else {
      const std::vector<std::string> events(w.pending.begin(), w.pending.end());
      io::WriteFileAtomically(path, AsBytes(AmplitudeQueueFile::Encode(events)));
      w.fileExists = true;
    }
    w.dirty = false;
    w.reportedPersistFailure = false;
  } catch (const std::exception& e) {
    // Cleared on failure too, or the loop would retry the write on every pass. The events stay in
    // memory, and the next change or persist request writes them again.
    w.dirty = false;
    if (!w.reportedPersistFailure)
      log::Warning("[Amplitude] Could not keep the unsent events in {}: {}", path.string(),
                   e.what());
    w.reportedPersistFailure = true;
  }
}

// Must run before Drain, which puts the id into each event. An unreadable or unusable file leads
// to a new id; if that cannot be saved, it still serves this run.
void AmplitudeClient::LoadDeviceId() {
  Worker& w = *state_;
  const auto path = options_.dataDirectory / kDeviceIdFileName;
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
  w.deviceId = RandomDeviceId();
  try {
    std::filesystem::create_directories(options_.dataDirectory);
    io::WriteFileAtomically(path, AsBytes(w.deviceId + "\n"));
  } catch (const std::exception& e) {
    log::Warning("[Amplitude] Could not keep the device id in {}: {}", path.string(), e.what());
  }
}

void AmplitudeClient::LoadQueueFile() {
  Worker& w = *state_;
  const auto path = QueueFilePath();
  io::RemoveStaleTemporaryFiles(path);
  std::string problem;
  try {
    const auto bytes = io::ReadRegularFile(path, AmplitudeQueueFile::kMaxBytes);
    if (!bytes) return;
    w.fileExists = true;
    // Decode finishes before the first push, so a damaged file adds no events.
    for (auto& event : AmplitudeQueueFile::Decode(*bytes))
      w.pending.push_back(std::move(event));
    // The queue size equals the restored count because nothing has been drained yet.
    stats_.restored.fetch_add(w.pending.size(), std::memory_order_relaxed);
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
    // Moving the file away keeps its content, which the next Persist would otherwise overwrite or
    // remove.
    const auto aside = io::MoveAside(path, std::string(".corrupt-") + UtcStamp());
    w.fileExists = false;
    log::Error(
        "[Amplitude] Queue file {} cannot be used ({}); moved it to {} and starting with "
        "an empty queue",
        path.string(), problem, aside.string());
  } catch (const std::exception& e) {
    log::Error(
        "[Amplitude] Queue file {} cannot be used ({}) and could not be moved aside ({}); "
        "starting with an empty queue",
        path.string(), problem, e.what());
  }
}

}  // namespace platform
