#pragma once

// What a header needs to declare a type's field list, `static void Reflect(TypeBuilder<T>&)`,
// without the JSON library: the field list itself is defined in the type's .cpp, which includes
// platform/content/TypeBuilder.h.
namespace platform::content {

template <class T>
class TypeBuilder;

}  // namespace platform::content
