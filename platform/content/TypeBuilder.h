/*
 * Turns C++ types into entries that content can fill by name, and JSON values into typed setters.
 * Registering a type creates its TypeInfo and then hands a TypeBuilder to the type's Reflect,
 * where each Field call picks the Codec for the member's C++ type. Reading has two passes: Parse
 * checks the JSON and captures the value, and the setter it returns writes that value once a
 * Resolver can look up object ids. Codecs nest, so arrays and records build their setters from
 * those of their elements and fields. Records and enumerations must be registered before a field
 * of their type is parsed.
 */
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/content/Json.h"

#include "platform/content/ParseContext.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Ref.h"

namespace platform::content {

using Json = nlohmann::json;

// How a C++ field type reads from content. Parse checks the value now and returns a setter that
// stores it later (object references resolve only once the objects exist).
template <class T, class Enable = void>
struct Codec;

template <class T>
using Setter = std::function<void(T&, const Resolver&)>;

template <>
struct Codec<bool> {
  static std::string Name() { return "bool"; }
  static Setter<bool> Parse(const Json& v, ParseContext& ctx) {
    if (!v.is_boolean()) ctx.Fail("expected true or false, got " + JsonKindName(v));
    const bool b = v.get<bool>();
    return [b](bool& out, const Resolver&) { out = b; };
  }
};

// Covers the integer types other than bool. A JSON number with a fraction part, even 3.0, counts
// as floating point and is rejected, and the range check runs before the value is narrowed to T.
template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static std::string Name() { return "integer"; }
  static Setter<T> Parse(const Json& v, ParseContext& ctx) {
    if (!v.is_number_integer()) ctx.Fail("expected an integer, got " + JsonKindName(v));
    // The parser stores non-negative integers as unsigned, so they are compared as 64-bit unsigned
    // and large ones cannot wrap negative. For an 8-bit unsigned T, 300 exceeds the maximum of 255
    // and fails.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        ctx.Fail("integer " + v.dump() + " is out of range");
    } else {
      const auto s = v.get<std::int64_t>();
      if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (s > 0 && static_cast<std::uint64_t>(s) >
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        ctx.Fail("integer " + v.dump() + " is out of range");
    }
    const T value = v.get<T>();
    return [value](T& out, const Resolver&) { out = value; };
  }
};

// A number that fits T: one beyond its range would be stored as infinity.
template <class T>
T ParseNumber(const Json& v, ParseContext& ctx) {
  if (!v.is_number()) ctx.Fail("expected a number, got " + JsonKindName(v));
  const T value = v.get<T>();
  if (!std::isfinite(value)) ctx.Fail("number " + v.dump() + " is out of range");
  return value;
}

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static std::string Name() { return "number"; }
  static Setter<T> Parse(const Json& v, ParseContext& ctx) {
    const T value = ParseNumber<T>(v, ctx);
    return [value](T& out, const Resolver&) { out = value; };
  }
};

template <>
struct Codec<std::string> {
  static std::string Name() { return "text"; }
  static Setter<std::string> Parse(const Json& v, ParseContext& ctx) {
    if (v.is_null()) return [](std::string& out, const Resolver&) { out.clear(); };
    if (!v.is_string()) ctx.Fail("expected a text, got " + JsonKindName(v));
    std::string value = v.get<std::string>();
    return [value](std::string& out, const Resolver&) { out = value; };
  }
};

template <int N>
inline glm::vec<N, float> ParseVector(const Json& v, ParseContext& ctx) {
  if (!v.is_array() || v.size() != N)
    ctx.Fail("expected an array of " + std::to_string(N) + " numbers, got " + JsonKindName(v));
  glm::vec<N, float> out;
  for (int i = 0; i < N; ++i) {
    if (!v[i].is_number()) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
    out[i] = ParseNumber<float>(v[i], ctx);
  }
  return out;
}

template <int N>
struct Codec<glm::vec<N, float>> {
  static std::string Name() { return "vector" + std::to_string(N); }
  static Setter<glm::vec<N, float>> Parse(const Json& v, ParseContext& ctx) {
    const auto value = ParseVector<N>(v, ctx);
    return [value](glm::vec<N, float>& out, const Resolver&) { out = value; };
  }
};

// A rotation: Euler angles in degrees [x, y, z], or a quaternion {"x","y","z","w"}.
inline glm::quat ParseRotation(const Json& v, ParseContext& ctx) {
  if (v.is_array()) return math::Euler(ParseVector<3>(v, ctx));
  if (v.is_object() && v.size() == 4 && v.contains("x") && v.contains("y") && v.contains("z") &&
      v.contains("w") && v["x"].is_number() && v["y"].is_number() && v["z"].is_number() &&
      v["w"].is_number()) {
    // The glm constructor takes w first, unlike the x, y, z, w order used in content.
    const glm::quat q(ParseNumber<float>(v["w"], ctx), ParseNumber<float>(v["x"], ctx),
                      ParseNumber<float>(v["y"], ctx), ParseNumber<float>(v["z"], ctx));
    // A zero quaternion has no direction to normalise to.
    if (!(glm::dot(q, q) > 1e-12f)) ctx.Fail("a rotation quaternion cannot be zero");
    // Content need not supply unit length: x, y, z, w of 0, 0, 0, 2 has a squared length of 4 and
    // becomes 0, 0, 0, 1. The check above turns away lengths up to about 1e-6.
    return glm::normalize(q);
  }
  ctx.Fail("expected Euler angles [x, y, z] or a quaternion {x, y, z, w}, got " + JsonKindName(v));
}

template <>
struct Codec<glm::quat> {
  static std::string Name() { return "rotation"; }
  static Setter<glm::quat> Parse(const Json& v, ParseContext& ctx) {
    const glm::quat q = ParseRotation(v, ctx);
    return [q](glm::quat& out, const Resolver&) { out = q; };
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static std::string Name() { return "array of " + Codec<T>::Name(); }
  static Setter<std::vector<T>> Parse(const Json& v, ParseContext& ctx) {
    if (v.is_null()) return [](std::vector<T>& out, const Resolver&) { out.clear(); };
    if (!v.is_array()) ctx.Fail("expected an array, got " + JsonKindName(v));
    std::vector<Setter<T>> items;
    items.reserve(v.size());
    const std::string field = ctx.location.field;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // The location carries the index while an element is parsed, so an error in the third entry
      // of `speeds` names `speeds[2]`. It is put back after the loop, so the caller finds the
      // location it had set.
      ctx.location.field = field + "[" + std::to_string(i) + "]";
      items.push_back(Codec<T>::Parse(v[i], ctx));
    }
    ctx.location.field = field;
    return [items = std::move(items)](std::vector<T>& out, const Resolver& r) {
      // Old contents are dropped and the elements start from T{}, so a record element keeps its
      // C++ defaults for the fields that content leaves out.
      out.assign(items.size(), T{});
      for (std::size_t i = 0; i < items.size(); ++i)
        items[i](out[i], r);
    };
  }
};

// A reference to an object or component of the same file, by its local id; null for none. An
// id that names an object gives that object's first component of type T.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static std::string Name() { return "reference"; }
  static Setter<Ref<T>> Parse(const Json& v, ParseContext& ctx) {
    if (v.is_null()) return [](Ref<T>& out, const Resolver&) { out.Reset(); };
    if (!v.is_number_integer())
      ctx.Fail("expected a local object id or null, got " + JsonKindName(v));
    const long long id = v.get<long long>();
    ctx.NoteReference(id);
    return [id](Ref<T>& out, const Resolver& r) {
      Object* o = r.Resolve(id);
      // The cast to T comes first, so an id naming a component gives that very one even if its
      // object holds several of type T. An id that resolves to null fails all three casts and
      // leaves the reference empty.
      if (auto* t = dynamic_cast<T*>(o)) {
        out = Ref<T>(t);
      } else if (auto* go = dynamic_cast<GameObject*>(o)) {
        if constexpr (std::is_base_of_v<Component, T>) {
          out = Ref<T>(go->GetComponent<T>());
        } else {
          out.Reset();
        }
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        // The id names a component that is not a T: a GameObject field takes the object it sits
        // on, and a component field takes the T found on that same object.
        if constexpr (std::is_same_v<T, GameObject>) {
          out = Ref<T>(&c->gameObject());
        } else {
          out = Ref<T>(c->gameObject().GetComponent<T>());
        }
      } else {
        out.Reset();
      }
    };
  }
};

// A settings asset, by its resource path under assets/settings/ (no extension); null for none.
template <class T>
struct Codec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<SettingsAsset, T>>> {
  static std::string Name() { return "settings asset"; }
  static Setter<std::shared_ptr<T>> Parse(const Json& v, ParseContext& ctx) {
    if (v.is_null()) return [](std::shared_ptr<T>& out, const Resolver&) { out.reset(); };
    if (!v.is_string()) ctx.Fail("expected a settings asset path or null, got " + JsonKindName(v));
    // The asset is loaded while parsing, so a type mismatch is reported with this field's location
    // still set. The setter then hands out this same instance and keeps it alive as long as the
    // setter itself exists.
    std::shared_ptr<SettingsAsset> asset = ctx.LoadSettings(v.get<std::string>());
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(asset);
    if (typed == nullptr)
      ctx.Fail("settings asset '" + v.get<std::string>() + "' is a " + asset->typeName() +
               ", which this field cannot hold");
    return [typed](std::shared_ptr<T>& out, const Resolver&) { out = typed; };
  }
};

// Enumerations registered with TypeRegistry::RegisterEnum: a member name or its number.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Name() { return "enumeration"; }
  static Setter<E> Parse(const Json& v, ParseContext& ctx) {
    const TypeInfo* info = TypeRegistry::Global().Find<E>();
    if (info == nullptr) ctx.Fail("enumeration type is not registered");
    long long number = 0;
    if (v.is_string()) {
      const auto name = v.get<std::string>();
      bool found = false;
      for (const auto& [n, value] : info->enumMembers)
        if (n == name) {
          number = value;
          found = true;
        }
      if (!found) ctx.Fail("'" + name + "' is not a member of " + info->fullName);
    } else if (v.is_number_integer()) {
      // A number has to equal a listed value: with members 1 and 2, the combination 3 is rejected
      // unless it is listed as well.
      number = v.get<long long>();
      bool found = false;
      for (const auto& m : info->enumMembers)
        found = found || m.second == number;
      if (!found) ctx.Fail(std::to_string(number) + " is not a value of " + info->fullName);
    } else {
      ctx.Fail("expected a member name of " + info->fullName + ", got " + JsonKindName(v));
    }
    const E e = static_cast<E>(number);
    return [e](E& out, const Resolver&) { out = e; };
  }
};

// Reads the "fields" object of a registered type into setters, rejecting unknown fields.
std::vector<std::pair<const FieldInfo*, FieldInfo::Apply>> ParseFields(const TypeInfo& type,
                                                                       const Json& fields,
                                                                       ParseContext& ctx);

// Plain records (nested settings) registered as TypeKind::Record: a JSON object of fields.
template <class T>
concept ReflectedRecord = requires(TypeBuilder<T>& b) {
  T::Reflect(b);
}
&&!std::is_base_of_v<Component, T> && !std::is_base_of_v<SettingsAsset, T> &&
    !std::is_base_of_v<Reflected, T>;

template <class T>
struct Codec<T, std::enable_if_t<ReflectedRecord<T>>> {
  static std::string Name() { return "record"; }
  static Setter<T> Parse(const Json& v, ParseContext& ctx) {
    const TypeInfo* info = TypeRegistry::Global().Find<T>();
    if (info == nullptr) ctx.Fail("record type is not registered");
    if (!v.is_object()) ctx.Fail("expected an object of fields, got " + JsonKindName(v));
    // The result points into the registered type's field list, so that list must not grow once
    // parsing has begun. Null is already rejected above, although ParseFields would take it as no
    // fields.
    auto fields = ParseFields(*info, v, ctx);
    return [fields = std::move(fields)](T& out, const Resolver& r) {
      // Fields that content does not name have no setter here and keep what `out` already holds.
      // For a record the root class is T itself, so its plain address is what the field setters
      // expect.
      for (const auto& [field, apply] : fields)
        apply(&out, r);
    };
  }
};

// The class through which a type's objects travel as void*. Both sides must agree on it, because
// under multiple inheritance a derived object's address can differ from that of its base part.
template <class T>
using RootOf = std::conditional_t<
    std::is_base_of_v<Component, T>, Component,
    std::conditional_t<std::is_base_of_v<SettingsAsset, T>, SettingsAsset,
                       std::conditional_t<std::is_base_of_v<Reflected, T>, Reflected, T>>>;

// Fills in the TypeInfo of one type through chained calls, holding only a reference to it.
// Required, Range and Positive act on the last field in the list, so they must follow the Field
// call they belong to.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // Inherits the fields of a registered base class (registered before this one).
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* base = TypeRegistry::Global().Find<B>();
    if (base == nullptr) throw std::logic_error(info_.fullName + ": base class not registered");
    info_.base = base;
    // Base fields are copied in front, which leaves this type's own fields last: FindField
    // searches from the back and so meets them first. Fields added to the base after this call are
    // not picked up.
    info_.fields.insert(info_.fields.begin(), base->fields.begin(), base->fields.end());
    // A hook set on this type before this call stays, and one set later replaces the inherited
    // one. Only one hook is kept, so a derived method that needs the base's work has to call it
    // itself.
    if (!info_.onLoaded) info_.onLoaded = base->onLoaded;
    return *this;
  }

  // Has content call `method` on each component of this type it builds, once the fields of the
  // whole tree are set and before Awake, also on inactive objects: work that must not wait for
  // the first activation, which may come in the middle of a level.
  TypeBuilder& OnLoaded(void (T::*method)()) {
    static_assert(std::is_base_of_v<Component, T>);
    info_.onLoaded = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }

  template <class C, class F>
  TypeBuilder& Field(const std::string& name, F C::*member,
                     Visibility visibility = Visibility::Public) {
    static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
    FieldInfo f;
    f.name = name;
    f.visibility = visibility;
    f.typeName = Codec<F>::Name();
    f.parse = [member](const Json& value, ParseContext& ctx) -> FieldInfo::Apply {
      Setter<F> set = Codec<F>::Parse(value, ctx);
      return [member, set = std::move(set)](void* object, const Resolver& r) {
        set(Cast(object)->*member, r);
      };
    };
    f.get = [member](const void* object) -> std::any {
      return std::any(Cast(const_cast<void*>(object))->*member);
    };
    // Only reference and shared pointer fields get isSet; Required tells from its absence that the
    // field cannot be checked.
    if constexpr (IsReference<F>::value)
      f.isSet = [member](const void* object) {
        return static_cast<bool>(Cast(const_cast<void*>(object))->*member);
      };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // The field added last must name an object, component or settings asset once content has
  // built its object: left unset, null, or naming nothing of its type, it is an error naming
  // the file, object, component and field.
  TypeBuilder& Required() {
    FieldInfo& f = LastField("Required");
    if (!f.isSet) throw std::logic_error(info_.fullName + "." + f.name + ": not a reference");
    f.required = true;
    return *this;
  }
  // The number field added last takes only values within [min, max] from content.
  TypeBuilder& Range(double min, double max) { return Bound({min, max, false}, "Range"); }
  // The number field added last takes only values above 0 from content.
  TypeBuilder& Positive() {
    // The highest double stands for no upper limit, and CheckBounds looks for it to word the error
    // as "more than 0".
    return Bound({0.0, std::numeric_limits<double>::max(), true}, "Positive");
  }

  // Registers as Field does, but marked so that NonPublicFieldValues lists it; content can still
  // set it by name.
  TypeBuilder& NonPublic(const std::string& name, auto member) {
    return Field(name, member, Visibility::NonPublic);
  }

  // Suits a class that C++ could construct but content must not: with the factories cleared,
  // CreateComponent and CreatePlain return null for it. The fields stay, so derived types can
  // still take them through Base.
  TypeBuilder& Abstract() {
    info_.isAbstract = true;
    info_.createComponent = nullptr;
    info_.createSettings = nullptr;
    info_.createPlain = nullptr;
    return *this;
  }

  TypeInfo& info() { return info_; }

 private:
  template <class F>
  struct IsReference : std::false_type {};
  template <class U>
  struct IsReference<Ref<U>> : std::true_type {};
  template <class U>
  struct IsReference<std::shared_ptr<U>> : std::true_type {};

  FieldInfo& LastField(const char* what) {
    if (info_.fields.empty())
      throw std::logic_error(info_.fullName + ": " + what + " needs a field");
    return info_.fields.back();
  }
  TypeBuilder& Bound(FieldInfo::Bounds bounds, const char* what) {
    FieldInfo& f = LastField(what);
    // Compares the names given by the codecs, so only single numbers qualify: a `vector3` or
    // `array of number` field is refused. CheckBounds depends on this when it reads the value as a
    // double.
    if (f.typeName != "number" && f.typeName != "integer")
      throw std::logic_error(info_.fullName + "." + f.name + ": not a number");
    f.bounds = bounds;
    return *this;
  }

  static T* Cast(void* object) {
    using Root = RootOf<T>;
    // Goes back to the root class the pointer was made from, then down to T. Casting straight from
    // void* to T would skip any address adjustment between the two.
    return static_cast<T*>(static_cast<Root*>(object));
  }
  TypeInfo& info_;
};

template <class T>
TypeBuilder<T> TypeRegistry::Register(const std::string& fullName) {
  // Reflect is not run again for a known name, which keeps its fields from being added twice.
  if (const TypeInfo* existing = Find(fullName)) {
    // Registering twice is harmless: keep the first.
    return TypeBuilder<T>(const_cast<TypeInfo&>(*existing));
  }
  TypeInfo info;
  info.fullName = fullName;
  const auto dot = fullName.rfind('.');
  info.shortName = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
  info.cppType = std::type_index(typeid(T));
  info.isAbstract = std::is_abstract_v<T>;
  // The root class decides the kind and which factory is set. A type with none of the three roots
  // is a record, which is held by value and gets no factory.
  if constexpr (std::is_base_of_v<Component, T>) {
    info.kind = TypeKind::Component;
    // Without a usable default constructor the factory stays empty, and CreateComponent returns
    // null for the type.
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      info.createComponent = []() -> std::unique_ptr<Component> { return Component::Make<T>(); };
  } else if constexpr (std::is_base_of_v<SettingsAsset, T>) {
    info.kind = TypeKind::Settings;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      info.createSettings = [] { return std::make_shared<T>(); };
  } else if constexpr (std::is_base_of_v<Reflected, T>) {
    info.kind = TypeKind::Plain;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      info.createPlain = [] { return std::make_unique<T>(); };
  } else {
    info.kind = TypeKind::Record;
  }
  // Added before Reflect runs, so the builder works on the entry the registry owns, and its
  // reference stays valid as more types arrive.
  TypeInfo& added = Add(std::move(info));
  TypeBuilder<T> builder(added);
  if constexpr (requires(TypeBuilder<T> & b) { T::Reflect(b); }) T::Reflect(builder);
  return builder;
}

template <class E>
void TypeRegistry::RegisterEnum(const std::string& fullName,
                                std::vector<std::pair<std::string, long long>> members) {
  // A repeated name leaves the first member list in place and drops the new one without an error.
  if (Find(fullName) != nullptr) return;
  TypeInfo info;
  info.fullName = fullName;
  const auto dot = fullName.rfind('.');
  info.shortName = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
  info.kind = TypeKind::Enum;
  info.cppType = std::type_index(typeid(E));
  info.enumMembers = std::move(members);
  Add(std::move(info));
}

}  // namespace platform::content
