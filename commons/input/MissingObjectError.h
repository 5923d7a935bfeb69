#pragma once

#include <stdexcept>

namespace tarvo::Commons {

// A scene object or component the set-up requires is not there.
class MissingObjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarvo::Commons
