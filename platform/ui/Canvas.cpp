/*
 * Keeps a per-engine list of enabled canvases, picks and sorts the root ones, and resolves their
 * rectangles from the top down. A pass starts in ForceUpdateCanvases, sets each root's scale and
 * size in UpdateLayout, then recurses through the transforms in ResolveChildren, storing a rect in
 * each RectTransform. Stored rects are as fresh as the last pass, so code that needs current ones
 * runs a pass first, as EventSystem does.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/content/TypeBuilder.h"
#include "platform/core/EngineStore.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/InputModule.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {
namespace {

// Room for the canvases of a game, so a panel switched on during play allocates nothing.
constexpr std::size_t kCanvasRoom = 32;

// The enables counter goes up with each enable, so a canvas switched off and on again gets a
// higher number and moves above others of equal sortingOrder.
struct CanvasList {
  CanvasList() { canvases.reserve(kCanvasRoom); }
  std::vector<Ref<Canvas>> canvases;
  long long enables = 0;
};
EngineScoped<CanvasList> gCanvases;

// One buffer per thread, reused by each layout pass. ForceUpdateCanvases iterates over it, so
// nothing called during layout may start another pass on the same thread: that would refill the
// list mid-loop.
std::vector<Canvas*>& DrawOrderScratch() {
  static thread_local std::vector<Canvas*> canvases;
  return canvases;
}

// Whether the ancestor canvas is enabled is not tested, so a canvas nested under a disabled one
// does not become a root.
bool HasCanvasAncestor(const Canvas& canvas) {
  for (const Transform* t = canvas.transform().parent(); t != nullptr; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>() != nullptr) return true;
  return false;
}

}  // namespace

RectTransform& Canvas::rectTransform() const {
  if (auto* rt = GetComponent<RectTransform>()) return *rt;
  return gameObject().AddComponent<RectTransform>();
}

void Canvas::Awake() {
  rectTransform();
  DrawOrderScratch().reserve(kCanvasRoom);
}

void Canvas::OnEnable() {
  auto& list = gCanvases.Get();
  enableOrder_ = ++list.enables;
  // Clears dead references and any earlier entry of this canvas, which keeps it in the list at
  // most once.
  std::erase_if(list.canvases, [this](const Ref<Canvas>& c) { return !c || c.Get() == this; });
  list.canvases.emplace_back(this);
}

void Canvas::OnDisable() {
  if (auto* list = gCanvases.Find())
    std::erase_if(list->canvases, [this](const Ref<Canvas>& c) { return !c || c.Get() == this; });
}

void Canvas::GetCanvasesInDrawOrder(std::vector<Canvas*>& out) {
  out.clear();
  auto* list = gCanvases.Find();
  if (list == nullptr) return;
  for (const auto& ref : list->canvases) {
    Canvas* c = ref.Get();
    if (c == nullptr || !c->isActiveAndEnabled() || HasCanvasAncestor(*c)) continue;
    out.push_back(c);
  }
  // Enable numbers differ within an engine, so no two canvases compare equal and the unstable
  // std::sort still gives a fixed order.
  std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->enableOrder_ < b->enableOrder_;
  });
}

void Canvas::UpdateLayout(glm::vec2 screenSize) {
  // A window reported as 0 x 0 is laid out as 1 x 1, which keeps the scaler's logarithms finite.
  screenSize = glm::max(screenSize, glm::vec2(1.0f));
  const auto* scaler = GetComponent<CanvasScaler>();
  scaleFactor_ = scaler != nullptr && scaler->enabled() ? scaler->ScaleFactorFor(screenSize) : 1.0f;
  // Canvas units are pixels divided by the scale: a 540 x 960 screen at scale 0.5 gives a canvas
  // of 1080 x 1920 units.
  rect_ = Rect{glm::vec2(0.0f), screenSize / scaleFactor_};
  rectTransform().rect_ = rect_;
  ResolveChildren(transform(), rect_);
}

// Inactive children are resolved too, so a rect read right after activating an object is the
// one it will be drawn with.
void Canvas::ResolveChildren(Transform& parent, const Rect& parentRect) {
  // The grid runs before the loop because it places the children whose rects are computed there.
  if (auto* grid = parent.gameObject().GetComponent<GridLayoutGroup>();
      grid != nullptr && grid->enabled())
    grid->ApplyLayout(parentRect);
  for (Transform* child : parent.children()) {
    // A child without a RectTransform hands its parent's rect on to its own children unchanged.
    Rect childRect = parentRect;
    if (auto* rt = child->gameObject().GetComponent<RectTransform>()) {
      childRect = rt->ComputeRect(parentRect);
      rt->rect_ = childRect;
    }
    ResolveChildren(*child, childRect);
  }
}

void Canvas::ForceUpdateCanvases() {
  std::vector<Canvas*>& canvases = DrawOrderScratch();
  GetCanvasesInDrawOrder(canvases);
  const glm::vec2 screen(static_cast<float>(input::ScreenWidth()),
                         static_cast<float>(input::ScreenHeight()));
  for (Canvas* c : canvases)
    c->UpdateLayout(screen);
}

void Canvas::Reflect(content::TypeBuilder<Canvas>& b) {
  b.Field("renderMode", &Canvas::renderMode).Field("sortingOrder", &Canvas::sortingOrder);
}

}  // namespace platform::ui
