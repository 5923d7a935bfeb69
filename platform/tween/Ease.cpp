/*
 * Computes eased progress from a few "in" curves and derives most "out" and "in-out" forms from
 * them by mirroring, so a curve's shape is written once. Callers choose a curve by enumerator or
 * by name. One name table serves parsing, naming and type registration, which keeps the three in
 * agreement.
 */
#include "platform/tween/Ease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace platform {
namespace {

// A new Ease needs an entry here and a case in EvaluateEase. The length is written out: raised
// without a new entry, it would leave a last pair of Linear with an empty name.
constexpr std::array<std::pair<Ease, std::string_view>, 25> kNames{{
    {Ease::Linear, "Linear"},           {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},           {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},     {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},       {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},         {Ease::OutQuart, "OutQuart"},
    {Ease::InOutQuart, "InOutQuart"},   {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},         {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},           {Ease::OutCirc, "OutCirc"},
    {Ease::InOutCirc, "InOutCirc"},     {Ease::InBack, "InBack"},
    {Ease::OutBack, "OutBack"},         {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"},       {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
}};

constexpr float kPi = std::numbers::pi_v<float>;
// Sets how far the Back curves pass their ends: with this value InBack dips to about -0.1 near x =
// 0.42.
constexpr float kBack = 1.70158f;

// Four parabolas of equal steepness, joined where each reaches 1. As n equals d squared, the first
// gives n / d² = 1 at t = 1/d; the second, centred on 1.5/d, falls to 0.75 and is back at 1 when t
// = 2/d.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The in-out form of an "in" curve.
template <class F>
float InOut(F in, float t) {
  // The first half is the curve at half size, the second half the same turned around the midpoint.
  // With a square curve, t = 0.25 gives 0.5 * 0.25 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
  return t < 0.5f ? 0.5f * in(2.0f * t) : 1.0f - 0.5f * in(2.0f - 2.0f * t);
}

}  // namespace

float EvaluateEase(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const auto power = [](int n) {
    return [n](float x) { return std::pow(x, static_cast<float>(n)); };
  };
  const auto sine = [](float x) { return 1.0f - std::cos(x * kPi / 2.0f); };
  // The formula alone gives 2^-10, about 0.001, at x = 0, so the start is set to exactly 0.
  const auto expo = [](float x) { return x <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * x - 10.0f); };
  // The max keeps rounding from handing the square root a negative number, which would yield NaN.
  const auto circ = [](float x) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - x * x)); };
  const auto back = [](float x) { return x * x * ((kBack + 1.0f) * x - kBack); };
  const auto bounce = [](float x) { return 1.0f - OutBounce(1.0f - x); };
  // Uses the clamped t and mirrors the curve in both axes: OutQuad at 0.25 is 1 - 0.75² = 0.4375.
  const auto out = [t](auto in) { return 1.0f - in(1.0f - t); };
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return sine(t);
    case Ease::OutSine:
      return out(sine);
    case Ease::InOutSine:
      return InOut(sine, t);
    case Ease::InQuad:
      return power(2)(t);
    case Ease::OutQuad:
      return out(power(2));
    case Ease::InOutQuad:
      return InOut(power(2), t);
    case Ease::InCubic:
      return power(3)(t);
    case Ease::OutCubic:
      return out(power(3));
    case Ease::InOutCubic:
      return InOut(power(3), t);
    case Ease::InQuart:
      return power(4)(t);
    case Ease::OutQuart:
      return out(power(4));
    case Ease::InOutQuart:
      return InOut(power(4), t);
    case Ease::InExpo:
      return t >= 1.0f ? 1.0f : expo(t);
    case Ease::OutExpo:
      return t >= 1.0f ? 1.0f : out(expo);
    case Ease::InOutExpo:
      return t >= 1.0f ? 1.0f : InOut(expo, t);
    case Ease::InCirc:
      return circ(t);
    case Ease::OutCirc:
      return out(circ);
    case Ease::InOutCirc:
      return InOut(circ, t);
    case Ease::InBack:
      return back(t);
    case Ease::OutBack:
      return out(back);
    case Ease::InOutBack:
      return InOut(back, t);
    case Ease::InBounce:
      return bounce(t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return InOut(bounce, t);
  }
  // A value outside the enumerators eases linearly.
  return t;
}

// The match is exact and case-sensitive; on failure `out` keeps its old value.
bool TryParseEase(std::string_view name, Ease& out) {
  for (const auto& [ease, n] : kNames)
    if (n == name) {
      out = ease;
      return true;
    }
  return false;
}

float EvaluateEase(std::string_view name, float t) {
  Ease ease;
  if (!TryParseEase(name, ease))
    throw std::invalid_argument("unknown ease '" + std::string(name) + "'");
  return EvaluateEase(ease, t);
}

std::string_view EaseName(Ease ease) {
  for (const auto& [e, n] : kNames)
    if (e == ease) return n;
  return "?";
}

// The registered numbers are the enumerators' positions, so inserting an Ease in the middle
// renumbers those after it.
void RegisterTweenTypes() {
  std::vector<std::pair<std::string, long long>> members;
  for (const auto& [e, n] : kNames)
    members.emplace_back(std::string(n), static_cast<long long>(e));
  content::TypeRegistry::Global().RegisterEnum<Ease>("platform.Ease", std::move(members));
}

}  // namespace platform
