/*
 * Makes the UI toolkit's enumerations, records and components known by name to the global content
 * type registry. RegisterUiTypes is the entry point: it lists the enumerations through the Enum
 * helper, which numbers their members, and then registers the other types. RectOffset::Reflect
 * supplies the field names of its type.
 */
#include "platform/ui/UiTypes.h"

#include "platform/content/TypeBuilder.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform::ui {

void RectOffset::Reflect(content::TypeBuilder<RectOffset>& b) {
  b.Field("left", &RectOffset::left)
      .Field("right", &RectOffset::right)
      .Field("top", &RectOffset::top)
      .Field("bottom", &RectOffset::bottom);
}

namespace {
// Numbers the names by position from 0, so each list must follow the declaration order of E, and E
// must count from 0 without gaps. HorizontalWrapMode, declared as Wrap, Overflow, gets 0 and 1.
// Nothing compares the two: a member inserted in the enum but not here still compiles and shifts
// the names after it.
template <class E>
void Enum(const std::string& name, std::initializer_list<const char*> members) {
  std::vector<std::pair<std::string, long long>> list;
  long long value = 0;
  for (const char* m : members)
    list.emplace_back(m, value++);
  content::TypeRegistry::Global().RegisterEnum<E>(name, std::move(list));
}
}  // namespace

// Nothing here guards against a second call, so repeating it relies on the registry accepting
// names it already holds.
void RegisterUiTypes() {
  auto& registry = content::TypeRegistry::Global();
  Enum<RenderMode>("platform.ui.RenderMode", {"ScreenSpaceOverlay"});
  Enum<ScaleMode>("platform.ui.ScaleMode", {"ConstantPixelSize", "ScaleWithScreenSize"});
  // Row by row from the top, left to right within a row, which makes MiddleCenter 4.
  Enum<TextAnchor>("platform.ui.TextAnchor",
                   {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"});
  Enum<HorizontalWrapMode>("platform.ui.HorizontalWrapMode", {"Wrap", "Overflow"});
  Enum<VerticalWrapMode>("platform.ui.VerticalWrapMode", {"Truncate", "Overflow"});
  Enum<GridLayoutGroup::Corner>("platform.ui.GridLayoutGroup.Corner",
                                {"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"});
  Enum<GridLayoutGroup::Axis>("platform.ui.GridLayoutGroup.Axis", {"Horizontal", "Vertical"});
  Enum<GridLayoutGroup::Constraint>("platform.ui.GridLayoutGroup.Constraint",
                                    {"Flexible", "FixedColumnCount", "FixedRowCount"});
  registry.Register<RectOffset>("platform.ui.RectOffset");
  registry.Register<ButtonCall>("platform.ui.ButtonCall");
  registry.Register<RectTransform>("platform.ui.RectTransform");
  registry.Register<Canvas>("platform.ui.Canvas");
  registry.Register<CanvasScaler>("platform.ui.CanvasScaler");
  registry.Register<Graphic>("platform.ui.Graphic").Abstract();
  registry.Register<Image>("platform.ui.Image");
  registry.Register<Text>("platform.ui.Text");
  registry.Register<Button>("platform.ui.Button");
  registry.Register<GridLayoutGroup>("platform.ui.GridLayoutGroup");
  registry.Register<LayoutElement>("platform.ui.LayoutElement");
  registry.Register<EventSystem>("platform.ui.EventSystem");
}

}  // namespace platform::ui
