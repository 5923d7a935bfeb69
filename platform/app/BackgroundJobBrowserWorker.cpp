#include "platform/app/BackgroundJobBrowserWorker.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, vantor_in_worker, (), {
  return typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope ? 1 : 0;
});

EM_JS(void, vantor_job_end, (int code, const char* outputs), {
  var files = [];
  var scenes = [];
  function walk(path) {
    var entries;
    try { entries = FS.readdir(path); } catch (e) { return; }
    entries.forEach(function(name) {
      if (name.charAt(0) === '.') return;  // the job's work files
      var child = path + '/' + name;
      if (FS.isDir(FS.stat(child).mode)) { walk(child); return; }
      var data = FS.readFile(child);
      (child.indexOf('/scenes/') >= 0 ? scenes : files).push({path: child, data: data.buffer});
    });
  }
  walk(UTF8ToString(outputs));
  // The scenes go last: a scene file on the page means its meshes are there.
  files = files.concat(scenes);
  postMessage({vantorJobEnded: true, code: code, files: files},
              files.map(function(f) { return f.data; }));
});
// clang-format on

namespace platform {

bool RunningAsBackgroundJob() {
  return vantor_in_worker() != 0;
}

void EndBackgroundJob(int exitCode, const std::filesystem::path& outputs) {
  vantor_job_end(exitCode, outputs.c_str());
}

}  // namespace platform
