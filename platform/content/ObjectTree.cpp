/*
 * Turns the JSON of a scene or template into a PreparedTree, and builds such a tree into live game
 * objects. Reading resolves types, turns field values into stored apply functions and checks ids,
 * but creates no game objects; templates met on the way come from Resources and are copied in.
 * Local ids are kept as (scope, id) pairs, scope 0 being the file itself, so two copies of one
 * template do not clash. Building first creates the objects and fills the id map, then applies
 * fields, then runs the loaded hooks; that order matters because a field may refer to an object
 * created after its own.
 */
#include "platform/content/ObjectTree.h"

#include <algorithm>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/content/Json.h"
#include "platform/content/Resources.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"

namespace platform::content {
namespace {

// State for reading one file; a nested template is read with a context of its own, so its ids and
// depth start afresh. References and declarations are collected apart and compared at the end,
// which lets a field name an object that appears further down.
class TreeParseContext final : public ResourceParseContext {
 public:
  using ResourceParseContext::ResourceParseContext;

  // The location is copied because the context has moved on to other objects by the time the
  // reference is checked.
  void NoteReference(long long id) override { references_.push_back({scope, id, location}); }

  // Objects and components share one set of ids: an object and a component that both use 7 in the
  // same file clash.
  void Declare(long long id) {
    if (!declared_.insert({scope, id}).second)
      location.Fail("local id " + std::to_string(id) + " is used twice in this file");
  }
  void CheckReferences() const {
    for (const auto& r : references_)
      if (declared_.count({r.scope, r.id}) == 0)
        r.where.Fail("no object or component has the local id " + std::to_string(r.id));
  }

  // Scope of whatever this file declares itself; it stays 0 throughout the reading.
  int scope = 0;
  // First scope free for the next template copy, and at the end the number of scopes the tree
  // uses.
  int nextScope = 1;
  int depth = 0;     // of the object being read, a root being 1
  int maxDepth = 0;  // of the deepest object read, with the objects of its templates

 private:
  struct Reference {
    int scope;
    long long id;
    ContentLocation where;
  };
  std::vector<Reference> references_;
  std::set<std::pair<int, long long>> declared_;
};

// Shifts the scopes of a freshly copied template past those already in use. With base 3, the
// template's own scope 0 becomes 3 and the scope 1 of a template nested in it becomes 4. Ids,
// components and field blocks have to move by the same amount, or a block's references would be
// looked up among another copy's objects.
void Renumber(PreparedObject& o, int base) {
  for (auto& id : o.ids)
    id.first += base;
  for (auto& c : o.components) {
    c.scope += base;
    for (auto& b : c.blocks)
      b.scope += base;
  }
  for (auto& child : o.children)
    Renumber(child, base);
}

long long ParseId(const Json& v, TreeParseContext& ctx) {
  if (!v.is_number_integer()) ctx.Fail("\"id\" must be an integer, got " + JsonKindName(v));
  return v.get<long long>();
}

// An absent key leaves the object's value as it is: the default for a plain object, the template's
// value for an instance.
void ParseTransform(const Json& t, PreparedObject& o, TreeParseContext& ctx) {
  const std::string saved = ctx.location.field;
  ctx.location.component = "Transform";
  if (!t.is_object()) ctx.Fail("\"transform\" must be an object, got " + JsonKindName(t));
  ExpectOnlyKeys(t, {"position", "rotation", "scale"}, ctx.location);
  if (t.contains("position")) {
    ctx.location.field = "position";
    o.position = ParseVector<3>(t["position"], ctx);
  }
  if (t.contains("rotation")) {
    ctx.location.field = "rotation";
    o.rotation = ParseRotation(t["rotation"], ctx);
  }
  if (t.contains("scale")) {
    ctx.location.field = "scale";
    o.scale = ParseVector<3>(t["scale"], ctx);
  }
  ctx.location.field = saved;
  ctx.location.component.clear();
}

// The component's "fields", read in place: a copy of a value recurses through all of it.
FieldBlock ParseComponentFields(const TypeInfo& type, const Json& component,
                                TreeParseContext& ctx) {
  // A named object rather than a temporary, so that both arms of the conditional below are lvalues
  // and the fields are passed on without a copy.
  static const Json kNoFields = Json::object();
  const auto fields = component.find("fields");
  FieldBlock block;
  block.scope = ctx.scope;
  block.fields = ParseFields(type, fields == component.end() ? kNoFields : *fields, ctx);
  return block;
}

const TypeInfo& ParseComponentType(const Json& c, TreeParseContext& ctx) {
  if (!c.contains("type") || !c["type"].is_string()) ctx.Fail("component without a \"type\" text");
  const auto typeName = c["type"].get<std::string>();
  // Set before the lookup, so that an error about an unknown type also names it.
  ctx.location.component = typeName;
  const TypeInfo* type = TypeRegistry::Global().Find(typeName);
  if (type == nullptr) ctx.Fail("unknown type");
  if (type->kind != TypeKind::Component) ctx.Fail("type is not a component");
  if (!type->createComponent) ctx.Fail("type is abstract and cannot be placed on an object");
  return *type;
}

void ParseObject(const Json& j, PreparedObject& o, const std::string& parentPath,
                 TreeParseContext& ctx);

// The keys a plain object and a template instance share.
void ParseCommonKeys(const Json& j, PreparedObject& o, TreeParseContext& ctx) {
  if (j.contains("id")) {
    const long long id = ParseId(j["id"], ctx);
    ctx.Declare(id);
    // Appended, not assigned: an instance's list may already hold a pair copied from the template,
    // such as (1, 5), and (0, 9) then joins it.
    o.ids.emplace_back(ctx.scope, id);
  }
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) ctx.Fail("\"tag\" must be a text");
    o.tag = j["tag"].get<std::string>();
  }
  if (j.contains("layer")) {
    if (!j["layer"].is_number_integer() || j["layer"].get<int>() < 0 || j["layer"].get<int>() > 31)
      ctx.Fail("\"layer\" must be an integer in 0..31");
    o.layer = j["layer"].get<int>();
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) ctx.Fail("\"active\" must be true or false");
    o.active = j["active"].get<bool>();
  }
  if (j.contains("transform")) ParseTransform(j["transform"], o, ctx);
}

// `{"template": path, ...overrides}`: a copy of the template's tree with its own id scopes.
void ParseTemplateInstance(const Json& j, PreparedObject& o, const std::string& parentPath,
                           TreeParseContext& ctx) {
  // There is no "children" key here: an instance can change the template's root and that root's
  // components, but not the objects below.
  ExpectOnlyKeys(j, {"template", "name", "id", "tag", "layer", "active", "transform", "components"},
                 ctx.location);
  if (!j["template"].is_string()) ctx.Fail("\"template\" must be a resource path text");
  const auto path = j["template"].get<std::string>();
  std::shared_ptr<const PreparedTree> templ;
  try {
    // A template that is not cached is read now, which may load further templates the same way.
    // Its error is raised again at the current location, so the message also tells which object
    // included it.
    templ = ctx.resources().LoadTemplate(path);
  } catch (const ContentError& e) {
    ctx.Fail(std::string("template '") + path + "': " + e.what());
  }
  // The template's objects hang below this one's level.
  if (ctx.depth - 1 + templ->depth > kMaxObjectDepth)
    ctx.Fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) +
             " levels, counting those of template '" + path + "'");
  // The template's root takes this object's own level, hence the minus one: at level 3, a template
  // 2 levels deep reaches level 3 - 1 + 2 = 4.
  ctx.maxDepth = std::max(ctx.maxDepth, ctx.depth - 1 + templ->depth);
  // A full copy, since the cached tree is shared with other instances and the overrides below are
  // written into this one.
  o = templ->roots.front();
  // Must come before the overrides are read: the instance's own id and field blocks belong to this
  // file's scope and would otherwise be shifted along with the template's.
  Renumber(o, ctx.nextScope);
  // With a scopeCount of 2, the first instance takes scopes 1 and 2 and leaves nextScope at 3, so
  // a second one takes 3 and 4.
  ctx.nextScope += templ->scopeCount;

  if (j.contains("name")) {
    if (!j["name"].is_string()) ctx.Fail("\"name\" must be a text");
    o.name = j["name"].get<std::string>();
  }
  ctx.location.objectPath = parentPath.empty() ? o.name : parentPath + "/" + o.name;
  ParseCommonKeys(j, o, ctx);
  if (j.contains("components")) {
    if (!j["components"].is_array()) ctx.Fail("\"components\" must be an array");
    for (const auto& c : j["components"]) {
      if (!c.is_object()) ctx.Fail("a component must be an object");
      ExpectOnlyKeys(c, {"type", "fields"}, ctx.location);
      const TypeInfo& type = ParseComponentType(c, ctx);
      FieldBlock block = ParseComponentFields(type, c, ctx);
      PreparedComponent* target = nullptr;
      // The first component of the type receives the override, even if the template has several.
      // Types are compared by address, which relies on the registry giving one TypeInfo per type.
      for (auto& existing : o.components)
        if (existing.type == &type) {
          target = &existing;
          break;
        }
      if (target == nullptr) {
        // Entries of an instance accept no "id", so an added component keeps -1 and cannot be the
        // target of a reference.
        o.components.push_back(PreparedComponent{&type, ctx.scope, -1, {}});
        target = &o.components.back();
      }
      // Goes behind the template's blocks, because BuildTree applies blocks in order and the
      // override has to come last. The block carries the including file's scope, so its references
      // name objects of that file.
      target->blocks.push_back(std::move(block));
      ctx.location.component.clear();
    }
  }
}

void ParseObject(const Json& j, PreparedObject& o, const std::string& parentPath,
                 TreeParseContext& ctx) {
  // A placeholder until the name is known, so that earlier errors still show the parent.
  ctx.location.objectPath = parentPath.empty() ? "(object)" : parentPath + "/(object)";
  ctx.location.component.clear();
  ctx.location.field.clear();
  // Counted on the way down and back up; an error ends the whole reading anyway.
  struct Level {
    explicit Level(TreeParseContext& c) : ctx(c) {
      ctx.maxDepth = std::max(ctx.maxDepth, ++ctx.depth);
    }
    ~Level() { --ctx.depth; }
    TreeParseContext& ctx;
  } level(ctx);
  if (ctx.depth > kMaxObjectDepth)
    ctx.Fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
  if (!j.is_object()) ctx.Fail("an object must be a JSON object, got " + JsonKindName(j));
  if (j.contains("template")) {
    ParseTemplateInstance(j, o, parentPath, ctx);
    return;
  }
  if (!j.contains("name") || !j["name"].is_string()) ctx.Fail("object without a \"name\" text");
  o.name = j["name"].get<std::string>();
  const std::string path = parentPath.empty() ? o.name : parentPath + "/" + o.name;
  ctx.location.objectPath = path;
  ExpectOnlyKeys(j, {"name", "id", "tag", "layer", "active", "transform", "components", "children"},
                 ctx.location);
  ParseCommonKeys(j, o, ctx);
  if (j.contains("components")) {
    if (!j["components"].is_array()) ctx.Fail("\"components\" must be an array");
    for (const auto& c : j["components"]) {
      ctx.location.component.clear();
      ctx.location.field.clear();
      if (!c.is_object()) ctx.Fail("a component must be an object");
      ExpectOnlyKeys(c, {"type", "id", "fields"}, ctx.location);
      PreparedComponent pc;
      pc.type = &ParseComponentType(c, ctx);
      pc.scope = ctx.scope;
      if (c.contains("id")) {
        pc.localId = ParseId(c["id"], ctx);
        ctx.Declare(pc.localId);
      }
      pc.blocks.push_back(ParseComponentFields(*pc.type, c, ctx));
      o.components.push_back(std::move(pc));
    }
    ctx.location.component.clear();
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) ctx.Fail("\"children\" must be an array");
    for (const auto& child : j["children"]) {
      // The slot is added first and filled in place. The reference stays valid because the
      // recursion grows the child's own vectors and not this one.
      o.children.emplace_back();
      ParseObject(child, o.children.back(), path, ctx);
    }
  }
}

// One map serves the whole build, so `scope` has to be set to a block's scope before its apply
// functions run. If two copies of a template both declare id 5, they are stored as (1, 5) and (2,
// 5), and the scope picks between them.
class TreeResolver final : public Resolver {
 public:
  Object* Resolve(long long id) const override {
    auto it = map.find({scope, id});
    return it == map.end() ? nullptr : it->second;
  }
  std::map<std::pair<int, long long>, Object*> map;
  int scope = 0;
};

// Holds a pointer into the PreparedTree, which therefore must not change or go away until
// BuildTree is done.
struct PendingFields {
  const PreparedComponent* prepared;
  Component* component;
};

// Creates the object, its components and then its children, leaving the component fields to
// BuildTree. Components are queued before the recursion, so the pending list runs from parent to
// child.
GameObject& BuildObject(Engine& engine, const PreparedObject& p, Scene* scene, Transform* parent,
                        TreeResolver& resolver, std::vector<PendingFields>& pending) {
  GameObject& go = engine.CreateGameObject(p.name, scene);
  if (parent != nullptr) go.transform().SetParent(parent, false);
  go.SetTag(p.tag);
  go.SetLayer(p.layer);
  go.transform().SetLocalPositionAndRotation(p.position, p.rotation);
  go.transform().SetLocalScale(p.scale);
  for (const auto& id : p.ids)
    resolver.map[id] = &go;
  for (const auto& pc : p.components) {
    Component& c = go.AddComponent(pc.type->createComponent());
    if (pc.localId >= 0) resolver.map[{pc.scope, pc.localId}] = &c;
    pending.push_back({&pc, &c});
  }
  for (const auto& child : p.children)
    BuildObject(engine, child, scene, &go.transform(), resolver, pending);
  if (!p.active) go.SetActive(false);
  return go;
}

// The object's path from the root of what was built ("Rig/Camera"), as content errors name it.
std::string PathBelow(const GameObject& object, const Transform* buildParent) {
  // Stops short of buildParent: for a Camera under a Rig that was built below an existing Player,
  // the result is "Rig/Camera".
  std::string path = object.name();
  for (const Transform* t = object.transform().parent(); t != nullptr && t != buildParent;
       t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

}  // namespace

PreparedTree ParseSceneJson(const Json& document, const std::string& file, Resources& resources) {
  TreeParseContext ctx(resources);
  ctx.location.file = file;
  PreparedTree tree;
  tree.file = file;
  if (!document.is_object()) ctx.Fail("a scene file must hold a JSON object");
  ExpectOnlyKeys(document, {"objects"}, ctx.location);
  if (!document.contains("objects") || !document["objects"].is_array())
    ctx.Fail("a scene file needs an \"objects\" array");
  for (const auto& j : document["objects"]) {
    // Asked between root objects, so the root being read is finished before a cancel takes effect
    // here.
    if (resources.PreparesCancelled()) throw ContentError(file + ": reading was cancelled");
    tree.roots.emplace_back();
    ParseObject(j, tree.roots.back(), "", ctx);
  }
  ctx.location.objectPath.clear();
  ctx.location.component.clear();
  ctx.location.field.clear();
  ctx.CheckReferences();
  // A file that includes no template ends with 1, its own scope.
  tree.scopeCount = ctx.nextScope;
  tree.depth = ctx.maxDepth;
  return tree;
}

// Yields exactly one root, which ParseTemplateInstance and Resources::Instantiate rely on when
// they take the front one.
PreparedTree ParseTemplateJson(const Json& document, const std::string& file,
                               Resources& resources) {
  TreeParseContext ctx(resources);
  ctx.location.file = file;
  PreparedTree tree;
  tree.file = file;
  tree.roots.emplace_back();
  ParseObject(document, tree.roots.back(), "", ctx);
  ctx.CheckReferences();
  tree.scopeCount = ctx.nextScope;
  tree.depth = ctx.maxDepth;
  return tree;
}

std::vector<GameObject*> BuildTree(Engine& engine, const PreparedTree& tree, Scene* scene,
                                   Transform* parent) {
  std::vector<GameObject*> roots;
  // Lives until the function returns, so the fields are applied and the hooks run while the batch
  // is still open.
  Engine::LifecycleBatch batch(engine);
  TreeResolver resolver;
  std::vector<PendingFields> pending;
  for (const auto& root : tree.roots)
    roots.push_back(&BuildObject(engine, root, scene, parent, resolver, pending));
  for (const auto& [prepared, component] : pending) {
    // The untyped pointer holds the address of the Component part, so code receiving it has to
    // cast back to Component* before going on to the concrete type.
    void* object = static_cast<Component*>(component);
    for (const auto& block : prepared->blocks) {
      resolver.scope = block.scope;
      for (const auto& [field, apply] : block.fields)
        apply(object, resolver);
    }
    // Checked after the component's last block, since an override may supply what the template
    // left unset.
    if (const FieldInfo* unset = prepared->type->UnsetRequiredField(object))
      ContentLocation{tree.file, PathBelow(component->gameObject(), parent),
                      prepared->type->fullName, unset->name}
          .Fail("must be set: it names no " + unset->typeName + " the component can use");
  }
  // A separate loop, so that a hook finds the fields of the whole tree set and checked, not just
  // those of its own component.
  for (const auto& [prepared, component] : pending)
    if (prepared->type->onLoaded) prepared->type->onLoaded(*component);
  return roots;
}

}  // namespace platform::content
