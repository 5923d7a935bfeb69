#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Base of every engine object (game objects and components). Each gets an instance id that is
// unique for the process and never reused, and a slot in the handle table so that handles
// (Ref<T>) can tell when it is gone.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::int32_t GetInstanceID() const { return instanceId_; }

  // Set once Destroy was called on the object (or an ancestor); it gets no more calls, and is
  // deleted at the end of the frame.
  bool IsDestroying() const { return destroying_; }

 private:
  template <class T>
  friend class Ref;
  friend class Engine;
  friend class GameObject;

  std::int32_t instanceId_;
  std::uint32_t slot_;
  std::uint32_t generation_;
  bool destroying_ = false;
};

namespace detail {
// Generation of each handle slot; a slot's generation changes when its object dies.
struct HandleTable {
  struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free;
};
HandleTable& Handles();
}  // namespace detail

}  // namespace platform
