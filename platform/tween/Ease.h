#pragma once

#include <string_view>

namespace platform {

// Easing curves: each maps progress t in [0, 1] to an eased progress, 0 at t = 0 and 1 at
// t = 1 (the Back curves overshoot in between).
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

// t is clamped to [0, 1].
float EvaluateEase(Ease ease, float t);
// By name ("OutQuad"); throws std::invalid_argument for an unknown name.
float EvaluateEase(std::string_view name, float t);
bool TryParseEase(std::string_view name, Ease& out);
std::string_view EaseName(Ease ease);

// Registers the Ease enumeration ("platform.Ease") for content fields.
void RegisterTweenTypes();

}  // namespace platform
