/*
 * Turns the ad event values into names by indexing a table with the enumerator's number. Each
 * table must therefore list its names in enumerator order, and a change to an enum needs the same
 * change here. The returned views point at string literals, so they outlive the temporary tables
 * some overloads build.
 */
#include "commons/advertisements/AdEnums.h"

#include <array>

namespace tarvo::Commons::Advertisements {
namespace {
template <std::size_t N, class E>
std::string_view Name(const std::array<std::string_view, N>& names, E e) {
  // A negative value wraps to a huge index, so one check covers both ends: with two names, -1 and
  // 2 both give "?".
  const auto i = static_cast<std::size_t>(e);
  return i < N ? names[i] : std::string_view("?");
}
constexpr std::array<std::string_view, 2> kBuffer{"Failed", "Loaded"};
}  // namespace

std::string_view ToString(BannerBufferEvents e) {
  return Name(kBuffer, e);
}
std::string_view ToString(BannerInteractionEvents e) {
  return Name(std::array<std::string_view, 3>{"Clicked", "Expanded", "Collapsed"}, e);
}
std::string_view ToString(InterstitialBufferEvents e) {
  return Name(kBuffer, e);
}
std::string_view ToString(InterstitialInteractionEvents e) {
  return Name(std::array<std::string_view, 4>{"Dismissed", "Expired", "Clicked", "Shown"}, e);
}
std::string_view ToString(RewardedVideoBufferEvents e) {
  return Name(kBuffer, e);
}
std::string_view ToString(RewardedVideoDisplayEvents e) {
  return Name(std::array<std::string_view, 4>{"Closed", "Failed", "Expired", "Shown"}, e);
}
std::string_view ToString(RewardedVideoInteractionEvents e) {
  return Name(std::array<std::string_view, 2>{"Clicked", "LeavingApp"}, e);
}
std::string_view ToString(SdkInitializationResult e) {
  return Name(std::array<std::string_view, 2>{"Success", "Failed"}, e);
}

}  // namespace tarvo::Commons::Advertisements
