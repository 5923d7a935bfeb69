#include <emscripten.h>

#include <nlohmann/json.hpp>

#include "platform/app/BackgroundJob.h"

// The page's side of a job: a Web Worker that loads this same module with the job's arguments
// as its command line. When the worker's program ends it posts the files it made under its output
// folder (BackgroundJobBrowserWorker), which are written into this module's file system at the
// same paths, the scenes last, before the job counts as ended.
// clang-format off
EM_JS(int, vantor_job_start, (const char* program, const char* argumentsJson), {
  var jobs = Module.vantorJobs || (Module.vantorJobs = {next: 1, list: {}});
  var id = jobs.next++;
  var job = {state: -1};
  jobs.list[id] = job;
  var base = scriptDirectory;
  var source = 'var Module = {arguments: ' + UTF8ToString(argumentsJson) +
      ', locateFile: function(path) { return ' + JSON.stringify(base) + ' + path; }};' +
      'importScripts(' + JSON.stringify(base + UTF8ToString(program)) + ');';
  try {
    job.worker = new Worker(URL.createObjectURL(new Blob([source], {type: 'text/javascript'})));
  } catch (e) {
    console.error('A background job could not start: ' + e);
    job.state = 1000;
    return id;
  }
  job.worker.onmessage = function(event) {
    var message = event.data;
    if (!message || !message.vantorJobEnded) return;
    try {
      message.files.forEach(function(file) {
        FS.mkdirTree(file.path.substring(0, file.path.lastIndexOf('/')));
        FS.writeFile(file.path, new Uint8Array(file.data));
      });
      job.state = message.code;
    } catch (e) {
      console.error("The files of a background job could not be kept: " + e);
      job.state = 1001;
    }
    job.worker.terminate();
  };
  job.worker.onerror = function(event) {
    console.error('A background job broke off: ' + (event.message || event));
    job.state = 1002;
    job.worker.terminate();
  };
  return id;
});

EM_JS(int, vantor_job_state, (int id), {
  var job = Module.vantorJobs && Module.vantorJobs.list[id];
  return job ? job.state : 1003;
});

EM_JS(void, vantor_job_forget, (int id), {
  var job = Module.vantorJobs && Module.vantorJobs.list[id];
  if (!job) return;
  if (job.state < 0 && job.worker) job.worker.terminate();
  delete Module.vantorJobs.list[id];
});
// clang-format on

namespace platform {

std::filesystem::path BackgroundJob::ThisProgram() {
  return "index.js";
}

// A worker ends with its page.
void BackgroundJob::EndWithParent() {}

BackgroundJob::BackgroundJob(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments, Output output) {
  if (output == Output::Pipe) {
    problem_ = "a job in the browser has no output to read";
    return;
  }
  pid_ = vantor_job_start(program.c_str(), nlohmann::json(arguments).dump().c_str());
  state_ = State::Running;
  Poll();
}

BackgroundJob::~BackgroundJob() {
  if (pid_ >= 0) vantor_job_forget(static_cast<int>(pid_));
}

void BackgroundJob::Ended(int code) {
  state_ = code == 0 ? State::Succeeded : State::Failed;
  if (code >= 1000)
    problem_ = "its worker broke off (the console says why)";
  else if (code != 0)
    problem_ = "exited with code " + std::to_string(code);
}

BackgroundJob::State BackgroundJob::Poll() {
  if (state_ != State::Running) return state_;
  const int code = vantor_job_state(static_cast<int>(pid_));
  if (code >= 0) Ended(code);
  return state_;
}

// The page cannot block: its worker's answer arrives between frames.
BackgroundJob::State BackgroundJob::Wait() {
  return Poll();
}

}  // namespace platform
