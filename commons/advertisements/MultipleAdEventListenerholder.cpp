/*
 * Presents many listeners as one: each event method wraps its event in a lambda and hands it to
 * Broadcast, which runs it on the listed pointers one after another. Because those calls finish
 * before the method returns, the lambdas can hold their arguments by reference. Add and Remove
 * change the same list that Broadcast walks.
 */
#include "commons/advertisements/MultipleAdEventListenerholder.h"

#include <algorithm>

#include "commons/advertisements/AdSystemError.h"

namespace tarvo::Commons::Advertisements {

// A duplicate is ignored, so a listener gets an event once and a single Remove takes it off. The
// pointer must not be null, as Broadcast dereferences it.
void MultipleAdEventListenerholder::Add(IAdSystemListener* listener) {
  if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) return;
  listeners.push_back(listener);
}

void MultipleAdEventListenerholder::Remove(IAdSystemListener* listener) {
  auto it = std::find(listeners.begin(), listeners.end(), listener);
  if (it == listeners.end())
    throw AdSystemError("Trying to remove an ad listener which hasn't been added before!");
  // Erasing keeps the others in the order they were added, on which the last-to-first calling
  // order depends.
  listeners.erase(it);
}

template <class F>
void MultipleAdEventListenerholder::Broadcast(F&& call) {
  // By index from the end: a listener removing itself shifts only those already called.
  for (std::size_t i = listeners.size(); i-- > 0;) {
    // With A, B and C listed, a call to C that removes both C and B leaves one entry. Index 1 is
    // then past the end and is skipped, and index 0 still reaches A.
    if (i >= listeners.size()) continue;
    call(*listeners[i]);
  }
}

void MultipleAdEventListenerholder::OnRewardEvent(const std::string& rewardName, float amount) {
  Broadcast([&](IAdSystemListener& l) { l.OnRewardEvent(rewardName, amount); });
}
void MultipleAdEventListenerholder::OnRewardedVideoBufferEvent(RewardedVideoBufferEvents e) {
  Broadcast([&](IAdSystemListener& l) { l.OnRewardedVideoBufferEvent(e); });
}
void MultipleAdEventListenerholder::OnRewardedVideoInteractionEvent(
    RewardedVideoInteractionEvents e) {
  Broadcast([&](IAdSystemListener& l) { l.OnRewardedVideoInteractionEvent(e); });
}
void MultipleAdEventListenerholder::OnRewardedVideoDisplayEvent(RewardedVideoDisplayEvents e) {
  Broadcast([&](IAdSystemListener& l) { l.OnRewardedVideoDisplayEvent(e); });
}
void MultipleAdEventListenerholder::OnInterstitialBufferEvent(InterstitialBufferEvents e) {
  Broadcast([&](IAdSystemListener& l) { l.OnInterstitialBufferEvent(e); });
}
void MultipleAdEventListenerholder::OnInterstitialInteractionEvent(
    InterstitialInteractionEvents e) {
  Broadcast([&](IAdSystemListener& l) { l.OnInterstitialInteractionEvent(e); });
}
void MultipleAdEventListenerholder::OnBannerBufferEvent(BannerBufferEvents e) {
  Broadcast([&](IAdSystemListener& l) { l.OnBannerBufferEvent(e); });
}
void MultipleAdEventListenerholder::OnBannerInteractionEvent(BannerInteractionEvents e) {
  Broadcast([&](IAdSystemListener& l) { l.OnBannerInteractionEvent(e); });
}
void MultipleAdEventListenerholder::OnSystemInitializationResult(SdkInitializationResult result) {
  Broadcast([&](IAdSystemListener& l) { l.OnSystemInitializationResult(result); });
}
void MultipleAdEventListenerholder::OnSystemStateUpdate(bool isBusy) {
  Broadcast([&](IAdSystemListener& l) { l.OnSystemStateUpdate(isBusy); });
}

}  // namespace tarvo::Commons::Advertisements
