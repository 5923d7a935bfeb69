/*
 * Binds the content field ignoreLayout to the flag that GridLayoutGroup::ApplyLayout reads.
 */
#include "platform/ui/LayoutElement.h"

#include "platform/content/TypeBuilder.h"

namespace platform::ui {

void LayoutElement::Reflect(content::TypeBuilder<LayoutElement>& b) {
  b.Field("ignoreLayout", &LayoutElement::ignoreLayout);
}

}  // namespace platform::ui
