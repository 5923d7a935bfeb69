#pragma once

namespace platform::ui {

// Registers the content types of the UI toolkit under platform.ui.*: Canvas, CanvasScaler,
// RectTransform, Image, Text, Button (with the record ButtonCall), GridLayoutGroup,
// LayoutElement, EventSystem, and the enumerations RenderMode, ScaleMode, TextAnchor,
// HorizontalWrapMode, VerticalWrapMode and GridLayoutGroup's Corner, Axis and Constraint.
// Safe to call more than once.
void RegisterUiTypes();

}  // namespace platform::ui
