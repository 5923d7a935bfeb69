#pragma once

#include <stdexcept>
#include <string>

namespace tarvo::Commons {

// Configuration errors carry the parameter they are about and a message, like the argument
// errors of the designer-facing checks; what() reads "message (Parameter 'name')".
class ArgumentError : public std::invalid_argument {
 public:
  ArgumentError(std::string paramName, std::string message)
      : std::invalid_argument(message +
                              (paramName.empty() ? "" : " (Parameter '" + paramName + "')")),
        paramName_(std::move(paramName)),
        message_(std::move(message)) {}
  const std::string& ParamName() const { return paramName_; }
  const std::string& Message() const { return message_; }

 private:
  std::string paramName_;
  std::string message_;
};

class ArgumentNullError : public ArgumentError {
 public:
  using ArgumentError::ArgumentError;
};

class ArgumentOutOfRangeError : public ArgumentError {
 public:
  using ArgumentError::ArgumentError;
};

// A key inserted twice into a map that forbids it.
class DuplicateKeyError : public ArgumentError {
 public:
  using ArgumentError::ArgumentError;
};

// A value of another type than the one asked for.
class InvalidCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A key that is not in the map.
class KeyNotFoundError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

}  // namespace tarvo::Commons
