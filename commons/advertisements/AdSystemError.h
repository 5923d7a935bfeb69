#pragma once

#include <stdexcept>

namespace tarvo::Commons::Advertisements {

// A misuse of the ad system by the game: raised to the caller, never caught by the library.
class AdSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarvo::Commons::Advertisements
