#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/core/Assert.h"
#include "platform/core/Object.h"

namespace platform {

// A handle to an engine object that reads empty once the object is destroyed. Never keep a raw
// pointer to an engine object across frames; keep a Ref.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) { Assign(object); }
  Ref(T& object) { Assign(&object); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Assign(other.Get());
  }

  // The object, or nullptr when it is gone (or was never set).
  T* Get() const {
    if (object_ == nullptr) return nullptr;
    const auto& slot = detail::Handles().slots[slot_];
    return slot.generation == generation_ ? object_ : nullptr;
  }
  // Dereferencing an empty handle is a programmer error: test it (or use Get) first.
  T* operator->() const {
    T* object = Get();
    VANTOR_ASSERT(object != nullptr, "empty Ref dereferenced");
    return object;
  }
  T& operator*() const {
    T* object = Get();
    VANTOR_ASSERT(object != nullptr, "empty Ref dereferenced");
    return *object;
  }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsSet() const { return Get() != nullptr; }

  void Reset() { object_ = nullptr; }

  // Equal when they name the same live object; two empty handles are equal.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return static_cast<const Object*>(Get()) == static_cast<const Object*>(other.Get());
  }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  // Rebinds to the same object as another type, empty when it is not one.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }

 private:
  void Assign(T* object) {
    object_ = object;
    if (object != nullptr) {
      const Object* base = object;
      slot_ = base->slot_;
      generation_ = base->generation_;
    }
  }

  T* object_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace platform
