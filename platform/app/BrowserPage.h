#pragma once

#include <functional>
#include <string>

#include <glm/vec2.hpp>

namespace platform::page {

// What the browser build asks of its page; the page's script (`vantorPage` in index.html) does
// the showing. Browser build only.

// The page address's query, without the '?' ("autoplay&levels=2").
std::string QueryString();
// Shows `text` over the canvas, in place of the game when `fatal`.
void ShowMessage(const std::string& text, bool fatal);
// The page's visible size in CSS pixels and the device's pixels per CSS pixel.
glm::ivec2 ViewportSize();
double DevicePixelRatio();
// Mounts the browser's persistent storage (IndexedDB) at `directory` and reads it in. `ready`
// is called once, from the browser's event loop, with whether storage could be opened; when not
// (a private window), `directory` is an in-memory folder.
void MountPersistentStorage(const std::string& directory, std::function<void(bool)> ready);
// Called when the page is being left (pagehide), while the page can still run code.
void OnPageHide(std::function<void()> leaving);
// Hands a trace line to the page (`vantorPage.trace`), where tests read it.
void WriteTraceLine(const std::string& line);

}  // namespace platform::page
