#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/content/ContentError.h"
#include "platform/content/SettingsAsset.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform::content {

class ParseContext;
class Resolver;

enum class Visibility { Public, NonPublic };

// A field set from content. Accessors take the object as a pointer to its kind's root class
// (Component*, SettingsAsset*, Reflected*, or the record itself), never a raw derived pointer.
struct FieldInfo {
  using Apply = std::function<void(void* object, const Resolver& resolver)>;
  std::string name;
  Visibility visibility = Visibility::Public;
  std::string typeName;
  // Reads and checks a content value; the result sets it on an object later.
  std::function<Apply(const nlohmann::json& value, ParseContext& context)> parse;
  // The field's current value as its own type (object references as Ref<T>).
  std::function<std::any(const void* object)> get;
  // For a reference or settings asset field: whether it names something on `object`.
  std::function<bool(const void* object)> isSet;
  // Content must leave it naming something (TypeBuilder::Required); checked once built.
  bool required = false;
  // For a number field: the values content may give it (TypeBuilder::Range, Positive).
  struct Bounds {
    double min;
    double max;
    bool minExcluded;
  };
  std::optional<Bounds> bounds;
};

enum class TypeKind { Component, Settings, Plain, Record, Enum };

struct TypeInfo {
  std::string fullName;
  std::string shortName;  // the class name without its namespace
  TypeKind kind = TypeKind::Record;
  std::type_index cppType = typeid(void);
  bool isAbstract = false;
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;  // base class fields first
  std::function<std::unique_ptr<Component>()> createComponent;
  // Runs on each component of this type that content builds, once every field of its tree is
  // set and before any lifecycle call, whether or not its object is active (TypeBuilder::OnLoaded).
  std::function<void(Component&)> onLoaded;
  std::function<std::shared_ptr<SettingsAsset>()> createSettings;
  std::function<std::unique_ptr<Reflected>()> createPlain;
  std::vector<std::pair<std::string, long long>> enumMembers;

  const FieldInfo* FindField(const std::string& name) const;
  // The first Required field that names nothing on `object` (given as its kind's root class,
  // like FieldInfo's accessors take it), or nullptr.
  const FieldInfo* UnsetRequiredField(const void* object) const;
  bool IsA(const TypeInfo& other) const;
};

// Every type content names, by full name: a factory and its fields. Fill it once, before any
// content loads; after that it is only read (also from loader threads).
class TypeRegistry {
 public:
  static TypeRegistry& Global();

  // Defined in platform/content/TypeBuilder.h, which the registering .cpp includes.
  template <class T>
  TypeBuilder<T> Register(const std::string& fullName);

  template <class E>
  void RegisterEnum(const std::string& fullName,
                    std::vector<std::pair<std::string, long long>> members);

  const TypeInfo* Find(const std::string& fullName) const;
  const TypeInfo* Find(std::type_index type) const;
  template <class T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  std::vector<const TypeInfo*> All() const;

  // A component made from a full type name; nullptr when the name is unknown, abstract or not
  // a component.
  std::unique_ptr<Component> CreateComponent(const std::string& fullName) const;
  // A plain object made with its no-argument constructor; nullptr when the name is unknown.
  std::unique_ptr<Reflected> CreatePlain(const std::string& fullName) const;

  // The non-public fields of an object's most derived registered class, with their values.
  std::vector<std::pair<std::string, std::any>> NonPublicFieldValues(const Component& c) const;

  TypeInfo& Add(TypeInfo info);

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
};

}  // namespace platform::content
