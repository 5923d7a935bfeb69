#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Object;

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

// Names an engine object without keeping it: its handle slot and that slot's generation while
// the object lives. Reads as gone once the object is destroyed; a default handle names nothing.
struct ObjectHandle {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;

  bool IsSet() const { return generation != 0; }
  bool Alive() const { return generation != 0 && Handles().slots[slot].generation == generation; }
};
ObjectHandle HandleOf(const Object& object);
}  // namespace detail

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
  friend class LifecycleScheduler;
  friend class ObjectRegistry;
  friend detail::ObjectHandle detail::HandleOf(const Object& object);

  // Makes every handle to the object read as gone, ahead of freeing it: the engine does this
  // once an object's OnDestroy has run, and frees the memory after the whole destruction pass.
  void ReleaseHandle();

  std::int32_t instanceId_;
  std::uint32_t slot_;
  std::uint32_t generation_;
  bool destroying_ = false;
  bool handleReleased_ = false;
};

namespace detail {
inline ObjectHandle HandleOf(const Object& object) {
  return ObjectHandle{object.slot_, object.generation_};
}
}  // namespace detail

}  // namespace platform
