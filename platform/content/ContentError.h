#pragma once

#include <stdexcept>
#include <string>

namespace platform::content {

// Bad content: the message names the file, the object path, the component and the field.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where in a content file the reader is; every error message starts with it.
struct ContentLocation {
  std::string file;
  std::string objectPath;
  std::string component;
  std::string field;

  std::string Describe() const;
  [[noreturn]] void Fail(const std::string& what) const;
};

}  // namespace platform::content
