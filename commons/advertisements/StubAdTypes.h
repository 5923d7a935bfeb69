#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {
class GameObject;
}

namespace tarvo::Commons::Advertisements {

// How a tester ends a stub ad.
enum class ButtonTypes : std::int32_t { Skipped = 0, Watched = 1, Timeout = 2 };
// The stub view's panels.
enum class PanelType : std::int32_t { Rewarded = 0, Banner = 1, Interstitial = 2 };

// "Skipped", "Watched", "Timeout"; "?" for a value that is no member.
std::string_view ToString(ButtonTypes button);

// What the stub provider needs of its view: StubAdSystemView draws it with the UI toolkit; tests
// may stand in their own.
class IStubAdView {
 public:
  using ClickCallback = std::function<void(ButtonTypes button, PanelType panel)>;
  virtual ~IStubAdView() = default;
  // Builds the view on `viewObject`, hidden; button presses go to `onClickCallback`.
  virtual void Setup(platform::GameObject& viewObject, ClickCallback onClickCallback) = 0;
  // Shows exactly one panel. Throws ArgumentOutOfRangeError ("type") for another value.
  virtual void Show(PanelType type) = 0;
  virtual void HideBanner() = 0;
};

}  // namespace tarvo::Commons::Advertisements
