#pragma once

#include <string>

namespace tarvo::Commons::Pool {

// Contract of everything the pool hands out and takes back.
class IPoolable {
 public:
  virtual ~IPoolable() = default;
  // Once, right after the pool made the object.
  virtual void Initialize() = 0;
  // Each time the object is handed out.
  virtual void PrepareForUse() = 0;
  // Each time the object is put into a queue.
  virtual void PrepareForPool() = 0;
  // The key of the queue the object returns to.
  virtual const std::string& Key() const = 0;
};

}  // namespace tarvo::Commons::Pool
