/*
 * Holds the table of registered types and applies it to content: it finds entries by full name or
 * C++ type, makes objects through their stored factories, and turns a JSON object of fields into
 * setters. Registration fills the table through Add, and the lookups read it without a lock, so
 * registering has to be finished before loading begins. ParseFields and the record codec call each
 * other, which is how records inside records are read.
 */
#include "platform/content/TypeRegistry.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "platform/content/TypeBuilder.h"

namespace platform::content {

// Empty parts are left out, so a location with only a file and a field reads like "a.json: field
// 'speed'".
std::string ContentLocation::Describe() const {
  std::string s = file;
  if (!objectPath.empty()) s += ": object '" + objectPath + "'";
  if (!component.empty()) s += ": component " + component;
  if (!field.empty()) s += ": field '" + field + "'";
  return s;
}

void ContentLocation::Fail(const std::string& what) const {
  throw ContentError(Describe() + ": " + what);
}

std::string JsonKindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

const FieldInfo* TypeInfo::FindField(const std::string& name) const {
  // Fields declared later (by derived classes) win over base fields of the same name.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

const FieldInfo* TypeInfo::UnsetRequiredField(const void* object) const {
  // The order of the two tests matters: isSet is empty for fields that are not references, and
  // Required accepts only fields that have it.
  for (const auto& f : fields)
    if (f.required && !f.isSet(object)) return &f;
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  // Comparing addresses is enough because a C++ type has a single TypeInfo in the registry. A type
  // counts as its own kind, and the chain holds only the bases named through TypeBuilder::Base.
  for (const TypeInfo* t = this; t != nullptr; t = t->base)
    if (t == &other) return true;
  return false;
}

TypeRegistry& TypeRegistry::Global() {
  static TypeRegistry registry;
  return registry;
}

TypeInfo& TypeRegistry::Add(TypeInfo info) {
  auto owned = std::make_unique<TypeInfo>(std::move(info));
  TypeInfo& ref = *owned;
  // Thrown before either map changes. The name must also be new, which Register and RegisterEnum
  // check first: replacing an entry in byName_ would destroy the TypeInfo that byType_ still
  // points to.
  if (byType_.count(ref.cppType) != 0)
    throw std::logic_error("type registered under two names: " + ref.fullName);
  byType_[ref.cppType] = &ref;
  byName_[ref.fullName] = std::move(owned);
  return ref;
}

const TypeInfo* TypeRegistry::Find(const std::string& fullName) const {
  auto it = byName_.find(fullName);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : byName_)
    out.push_back(info.get());
  return out;
}

std::unique_ptr<Component> TypeRegistry::CreateComponent(const std::string& fullName) const {
  const TypeInfo* info = Find(fullName);
  if (info == nullptr || !info->createComponent) return nullptr;
  return info->createComponent();
}

std::unique_ptr<Reflected> TypeRegistry::CreatePlain(const std::string& fullName) const {
  const TypeInfo* info = Find(fullName);
  if (info == nullptr || !info->createPlain) return nullptr;
  return info->createPlain();
}

std::vector<std::pair<std::string, std::any>> TypeRegistry::NonPublicFieldValues(
    const Component& c) const {
  std::vector<std::pair<std::string, std::any>> out;
  // typeid on the reference gives the object's actual class. If that class is not registered the
  // result is empty, even when one of its bases is.
  const TypeInfo* info = Find(std::type_index(typeid(c)));
  if (info == nullptr) return out;
  const void* root = static_cast<const Component*>(&c);
  for (const auto& f : info->fields)
    if (f.visibility == Visibility::NonPublic) out.emplace_back(f.name, f.get(root));
  return out;
}

namespace {

// A bound as a designer wrote it: 31, not 31.000000.
std::string BoundText(double x) {
  // The limit of 1e15 keeps the cast well inside the range of long long. 31.0 prints as 31, while
  // 0.25 goes through the stream below.
  if (std::abs(x) < 1e15 && x == std::floor(x)) return std::to_string(static_cast<long long>(x));
  std::ostringstream out;
  out << x;
  return out.str();
}

// After the field's own reading has checked the kind of value, so `value` is a number here.
void CheckBounds(const FieldInfo::Bounds& b, const Json& value, ParseContext& ctx) {
  const double x = value.get<double>();
  // The upper end is always included. Range(1, 31) takes 31 and refuses 32; Positive takes 0.01
  // and refuses 0.
  const bool inside = (b.minExcluded ? x > b.min : x >= b.min) && x <= b.max;
  if (inside) return;
  if (b.minExcluded && b.max == std::numeric_limits<double>::max())
    ctx.Fail("must be more than " + BoundText(b.min) + ", got " + value.dump());
  ctx.Fail("must be within " + BoundText(b.min) + ".." + BoundText(b.max) + ", got " +
           value.dump());
}

}  // namespace

std::vector<std::pair<const FieldInfo*, FieldInfo::Apply>> ParseFields(const TypeInfo& type,
                                                                       const Json& fields,
                                                                       ParseContext& ctx) {
  std::vector<std::pair<const FieldInfo*, FieldInfo::Apply>> out;
  if (fields.is_null()) return out;
  if (!fields.is_object()) ctx.Fail("\"fields\" must be an object, got " + JsonKindName(fields));
  const std::string outerField = ctx.location.field;
  for (const auto& [name, value] : fields.items()) {
    // Set before the lookup, so an unknown name is reported as well. Inside a record field `wave`,
    // the key `count` becomes `wave.count`. Keys come in sorted order, not file order, so setters
    // must not depend on one another.
    ctx.location.field = outerField.empty() ? name : outerField + "." + name;
    const FieldInfo* f = type.FindField(name);
    if (f == nullptr) ctx.Fail("unknown field of " + type.fullName);
    auto apply = f->parse(value, ctx);
    if (f->bounds) CheckBounds(*f->bounds, value, ctx);
    out.emplace_back(f, std::move(apply));
  }
  ctx.location.field = outerField;
  return out;
}

}  // namespace platform::content
