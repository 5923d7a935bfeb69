#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::testing {

// A real HTTP peer on 127.0.0.1 that records every batch posted to /2/httpapi and answers from
// a script of (status, body, Retry-After) answers, then 200 or what AnswerAfterScript says.
class LocalAmplitudeServer {
 public:
  struct Answer {
    Answer(int status = 200, std::string body = R"({"code":200})", std::string retryAfter = {})
        : status(status), body(std::move(body)), retryAfter(std::move(retryAfter)) {}
    int status;
    std::string body;
    std::string retryAfter;  // sent as the Retry-After header when not empty
  };

  // Listens on an ephemeral port, or on `port` (to come back where a stopped server was).
  explicit LocalAmplitudeServer(int port = 0) {
    // One request per connection, so stopping never waits for an idle keep-alive.
    server_.set_keep_alive_max_count(1);
    server_.Post("/2/httpapi", [this](const httplib::Request& req, httplib::Response& res) {
      Answer answer;
      {
        std::unique_lock lock(mutex_);
        ++arrived_;
        cv_.notify_all();
        // A server that takes a request and does not answer until released.
        cv_.wait(lock, [&] { return !holding_; });
        requests_.push_back(nlohmann::json::parse(req.body, nullptr, false));
        answer = afterScript_;
        if (!script_.empty()) {
          answer = script_.front();
          script_.pop_front();
        }
        if (answer.status == 200) {
          for (const auto& e : requests_.back()["events"])
            accepted_.push_back(e);
        }
      }
      cv_.notify_all();
      res.status = answer.status;
      if (!answer.retryAfter.empty()) res.set_header("Retry-After", answer.retryAfter);
      res.set_content(answer.body, "application/json");
    });
    server_.Post("/activate", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        others_.push_back(nlohmann::json::parse(req.body, nullptr, false));
      }
      cv_.notify_all();
      res.status = 200;
    });
    if (port == 0)
      port_ = server_.bind_to_any_port("127.0.0.1");
    else if (server_.bind_to_port("127.0.0.1", port))
      port_ = port;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would be missed, and the join would hang.
    while (port_ > 0 && !server_.is_running())
      std::this_thread::yield();
  }
  ~LocalAmplitudeServer() { Stop(); }

  void Stop() {
    Hold(false);
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/2/httpapi"; }
  std::string activationUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/activate";
  }

  // While held, requests get no answer.
  void Hold(bool hold) {
    {
      std::lock_guard lock(mutex_);
      holding_ = hold;
    }
    cv_.notify_all();
  }

  void Script(std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    script_.assign(answers.begin(), answers.end());
  }
  // The answer to every request once the script is used up.
  void AnswerAfterScript(Answer answer) {
    std::lock_guard lock(mutex_);
    afterScript_ = std::move(answer);
  }

  // Synchronisation with the client's worker, with a guard against a hang; the client's own
  // clock is virtual, so nothing here waits for time to pass.
  bool WaitForRequests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return requests_.size() >= count; });
  }
  // Requests that have arrived, answered or not.
  bool WaitForArrivals(std::size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return arrived_ >= count; });
  }
  bool WaitForAccepted(std::size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return accepted_.size() >= count; });
  }
  bool WaitForOthers(std::size_t count) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return others_.size() >= count; });
  }

  std::size_t Arrivals() const {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  std::vector<nlohmann::json> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The events of every batch answered 200, in arrival order.
  std::vector<nlohmann::json> Accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
  }
  std::vector<nlohmann::json> Others() const {
    std::lock_guard lock(mutex_);
    return others_;
  }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Answer> script_;
  Answer afterScript_;
  bool holding_ = false;
  std::size_t arrived_ = 0;
  std::vector<nlohmann::json> requests_;
  std::vector<nlohmann::json> accepted_;
  std::vector<nlohmann::json> others_;
};

}  // namespace platform::testing
