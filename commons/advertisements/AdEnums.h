/*
 * Defines the numbered values the ad code uses to say where a banner goes, how large it may be and
 * what happened to an ad. Buffer events tell how loading went, while interaction and display
 * events tell what came after. The event and result enums must count up from 0 without gaps,
 * because ToString uses their values as table indices.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvo::Commons::Advertisements {

// The ad system's event and option enumerations. Each is also reachable by the name of the
// class it belongs to (BannerProviderBase::BannerPositionType, ...).

enum class BannerPositionType : std::int32_t {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  Centered = 3,
  BottomLeft = 4,
  BottomCenter = 5,
  BottomRight = 6,
};

enum class BannerType : std::int32_t {
  Size320x50 = 0,
  Size300x250 = 1,
  Size728x90 = 2,
  Size160x600 = 3,
};

enum class MaxAdSize : std::int32_t {
  Width300Height50 = 0,
  Width300Height250 = 1,
  Width320Height50 = 2,
  Width336Height280 = 3,
  Width468Height60 = 4,
  Width728Height90 = 5,
  Width970Height90 = 6,
  Width970Height250 = 7,
  ScreenWidthHeight50 = 8,
  ScreenWidthHeight90 = 9,
  ScreenWidthHeight250 = 10,
  ScreenWidthHeight280 = 11,
};

enum class BannerInteractionEvents : std::int32_t { Clicked = 0, Expanded = 1, Collapsed = 2 };
enum class BannerBufferEvents : std::int32_t { Failed = 0, Loaded = 1 };

// The numbers hold within one enum and must not be carried over to another: Clicked is 2 here but
// 0 for banners and rewarded videos.
enum class InterstitialInteractionEvents : std::int32_t {
  Dismissed = 0,
  Expired = 1,
  Clicked = 2,
  Shown = 3,
};
enum class InterstitialBufferEvents : std::int32_t { Failed = 0, Loaded = 1 };

enum class RewardedVideoDisplayEvents : std::int32_t {
  Closed = 0,
  Failed = 1,
  Expired = 2,
  Shown = 3,
};
enum class RewardedVideoInteractionEvents : std::int32_t { Clicked = 0, LeavingApp = 1 };
enum class RewardedVideoBufferEvents : std::int32_t { Failed = 0, Loaded = 1 };

// Zero means success here, whereas in the buffer events zero is Failed, so a cast to bool reads
// the opposite way.
enum class SdkInitializationResult : std::int32_t { Success = 0, Failed = 1 };

// Member names, for logs and traces; "?" for a value that is no member.
std::string_view ToString(BannerBufferEvents e);
std::string_view ToString(BannerInteractionEvents e);
std::string_view ToString(InterstitialBufferEvents e);
std::string_view ToString(InterstitialInteractionEvents e);
std::string_view ToString(RewardedVideoBufferEvents e);
std::string_view ToString(RewardedVideoDisplayEvents e);
std::string_view ToString(RewardedVideoInteractionEvents e);
std::string_view ToString(SdkInitializationResult e);

}  // namespace tarvo::Commons::Advertisements
