/*
 * Carries calls between the C++ app and the browser's JavaScript. The EM_JS functions run script
 * on the strings and numbers that the wrappers below them pass in, and news that comes later
 * returns through the exported C functions at the end. Those find their handler in one of two
 * function-local static slots, so a handler has to be stored before the script that reports to it
 * runs.
 */
#include "platform/app/BrowserPage.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace platform::page {
namespace {

std::function<void(bool)>& StorageReady() {
  static std::function<void(bool)> ready;
  return ready;
}

std::function<void()>& PageHide() {
  static std::function<void()> leaving;
  return leaving;
}

// clang-format off
EM_JS(char*, vantor_query_string, (), {
  const search = window.location.search;
  const query = search.length > 0 ? search.substring(1) : "";
  const size = lengthBytesUTF8(query) + 1;
  const buffer = _malloc(size);
  stringToUTF8(query, buffer, size);
  return buffer;
});

EM_JS(void, vantor_show_message, (const char* text, int fatal), {
  const message = UTF8ToString(text);
  if (window.vantorPage && window.vantorPage.showMessage)
    window.vantorPage.showMessage(message, !!fatal);
  else
    console.error(message);
});

EM_JS(int, vantor_viewport_width, (), { return window.innerWidth | 0; });
EM_JS(int, vantor_viewport_height, (), { return window.innerHeight | 0; });
EM_JS(double, vantor_device_pixel_ratio, (), { return window.devicePixelRatio || 1; });

// IndexedDB refused (a private window, storage switched off) leaves the folder in memory.
EM_JS(void, vantor_mount_storage, (const char* directory), {
  const path = UTF8ToString(directory);
  const done = function(ok) {
    Module.ccall("vantor_storage_ready", null, ["number"], [ok ? 1 : 0]);
  };
  try {
    // FS.mount needs the directory to exist already.
    FS.mkdirTree(path);
  } catch (e) {
  }
  let opened = false;
  try {
    if (typeof indexedDB === "undefined") throw new Error("no IndexedDB");
    FS.mount(IDBFS, {}, path);
    opened = true;
  } catch (e) {
    console.error("The browser's storage cannot be used: " + e);
  }
  if (!opened) {
    done(false);
    return;
  }
  FS.syncfs(
      true, function(error) {
        if (error) {
          console.error("The browser's storage cannot be read: " + error);
          try {
            // Takes IDBFS off the path, so the folder is an ordinary in-memory one before done
            // reports the failure.
            FS.unmount(path);
            FS.mkdirTree(path);
          } catch (e) {
          }
        }
        done(!error);
      });
});

EM_JS(void, vantor_listen_page_hide, (), {
  window.addEventListener(
      "pagehide", function() { Module.ccall("vantor_page_hidden", null, [], []); });
});

EM_JS(void, vantor_trace_line, (const char* line), {
  const text = UTF8ToString(line);
  if (window.vantorPage && window.vantorPage.trace) window.vantorPage.trace(text);
});
// clang-format on

}  // namespace

std::string QueryString() {
  char* query = vantor_query_string();
  std::string text = query;
  // The script allocated the buffer with _malloc, one byte longer than the text for its
  // terminator; this side owns it and frees it once copied.
  std::free(query);
  return text;
}

void ShowMessage(const std::string& text, bool fatal) {
  vantor_show_message(text.c_str(), fatal ? 1 : 0);
}

glm::ivec2 ViewportSize() {
  return {vantor_viewport_width(), vantor_viewport_height()};
}

double DevicePixelRatio() {
  return vantor_device_pixel_ratio();
}

void MountPersistentStorage(const std::string& directory, std::function<void(bool)> ready) {
  // Stored first: when the mount is refused, the script reports back before the next call returns.
  StorageReady() = std::move(ready);
  vantor_mount_storage(directory.c_str());
}

void OnPageHide(std::function<void()> leaving) {
  PageHide() = std::move(leaving);
  vantor_listen_page_hide();
}

void WriteTraceLine(const std::string& line) {
  vantor_trace_line(line.c_str());
}

}  // namespace platform::page

extern "C" {

EMSCRIPTEN_KEEPALIVE void vantor_storage_ready(int ok) {
  // Moved to a local, so the handler may store a new one while it runs and what it captured is
  // released afterwards.
  if (auto ready = std::move(platform::page::StorageReady())) ready(ok != 0);
}

EMSCRIPTEN_KEEPALIVE void vantor_page_hidden() {
  // Called in place and kept, since a page can be hidden more than once.
  if (const auto& leaving = platform::page::PageHide()) leaving();
}
}
