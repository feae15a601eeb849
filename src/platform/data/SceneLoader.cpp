/*
 * Builds live Engine objects from JSON scene and template files in two passes. Objects, components
 * and plain fields are made first, while references between objects wait in a queue until what
 * they point at has been built. A Builder does both passes; a template file is parsed once, cached
 * as TemplateData, and expanded either inside a scene or later through instantiate. Errors during
 * a build travel as a LoadError, and the entry points catch it and turn it into a message and a
 * false or null result. The engine gets at all this through the callback that attach installs.
 */
#include "platform/data/SceneLoader.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/Describe.h"

namespace eng {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Top objects have depth 0 and the test is `depth > kMaxDepth`, so depth 64 still builds and 65
// fails. This is also what ends a template that includes itself by its "template" key.
constexpr int kMaxDepth = 64;  // nesting of objects and templates
// 64 << 20 is 67108864 bytes; a file of exactly that size still passes.
constexpr size_t kMaxFileBytes = 64u << 20;

// Not derived from std::exception, so only a handler that names LoadError (or catches everything)
// stops it.
struct LoadError {
  std::string message;
};

// The parser's own words ("parse error at line 3, column 7: ..."), without its "[json.exception...] " tag.
std::string json_reason(const json::exception& e) {
  const std::string what = e.what();
  const auto tag_end = what.find("] ");
  // In "[json.exception.parse_error.101] parse error ..." the "] " sits at index 31, so the text
  // from index 33 on is kept. Anything without the tag comes back whole.
  return what.starts_with("[json.exception.") && tag_end != std::string::npos ? what.substr(tag_end + 2) : what;
}

// `p` is opened, `shown` is only for messages. `out` is assigned only when parsing succeeded, so a
// failure leaves it as it was.
bool read_json_file(const fs::path& p, const std::string& shown, json& out, std::string& err) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    err = shown + ": cannot be read";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (text.size() > kMaxFileBytes) {
    err = shown + ": file is too large";
    return false;
  }
  try {
    out = json::parse(text);
  } catch (const json::exception& e) {  // parse_error, or out_of_range for a number beyond double
    err = shown + ": not valid JSON (" + json_reason(e) + ")";
    return false;
  }
  return true;
}

class TemplateData;

// Parsed templates are shared by every instance and spawn.
std::map<std::string, std::shared_ptr<TemplateData>>& template_cache() {
  // Nothing takes entries out, so a template file changed on disk is not read again while the
  // program runs.
  static std::map<std::string, std::shared_ptr<TemplateData>> cache;
  return cache;
}

// One Builder serves one load: build_object fills pending_ through defer, and the caller must then
// run resolve_all, or the references stay unbound. After a LoadError it is thrown away, as base_
// and the queue may be left halfway.
class Builder final : public LoadContext {
 public:
  // `assets` outlives the builder: it is the loader's or the template's own.
  Builder(Engine& e, const fs::path& assets, int depth = 0) : e_(e), assets_(assets), depth_(depth) {}

  // Stores the base, the message place and the field address as they are now, because the build
  // goes on to other fields and templates before the path is looked up.
  void defer(std::string path, Bind bind) override {
    pending_.push_back({base_, std::move(path), std::move(bind), where(), field_});
  }
  std::string asset_path(const std::string& name) const override { return (assets_ / name).string(); }
  const fs::path& assets() const { return assets_; }
  Engine& engine() { return e_; }
  int depth() const { return depth_; }

  // Builds every object of `list` under `parent` (null: the scene's top).
  void build_list(const json& list, ObjectRef parent, const std::string& file, const std::string& where_obj,
                  int depth) {
    // An empty `where_obj` marks the scene's own list, so the message says "objects"; for an
    // object's list it says "children".
    if (!list.is_array())
      fail(file + ": " + (where_obj.empty() ? "" : where_obj + ": ") + "\"" +
           (where_obj.empty() ? "objects" : "children") + "\" must be a list");
    for (const json& o : list) build_object(o, parent, file, depth);
  }

  ObjectRef build_object(const json& j, ObjectRef parent, const std::string& file, int depth,
                         bool template_root = false);

  // Runs after the whole tree is built, so a field may refer to an object that comes later in the
  // file. The first path or bind that fails throws and leaves the rest unbound.
  void resolve_all() {
    for (auto& p : pending_) {
      ObjectRef o = resolve_path(p.base, p.path);
      if (!o) fail(p.where + ": no object at path '" + p.path + "'");
      std::string why;
      if (!p.bind(o, why)) fail(p.where + ": " + why);
    }
    pending_.clear();
  }

  // Callers rely on this not returning: the lines after a failed check use the pointer or value
  // that was checked.
  [[noreturn]] static void fail(std::string msg) { throw LoadError{std::move(msg)}; }

  // The field being read, for the message of a reference that cannot be resolved later. Kept
  // as its pieces and joined only when a reference is deferred: most fields (all of a spawned
  // bullet's) are numbers, which never need it.
  struct FieldPlace {
    const std::string* file = nullptr;
    const std::string* object = nullptr;
    const std::string* type = nullptr;
    const std::string* field = nullptr;
  };
  void set_where(FieldPlace w) { where_ = w; }
  // Gives, for example, "level.json: Hall/Door: component Lever: field target", or an empty string
  // when no field is being read.
  std::string where() const {
    if (!where_.file) return {};
    return *where_.file + ": " + *where_.object + ": component " + *where_.type + ": field " + *where_.field;
  }
  // A field written again (an override) replaces the earlier value, and so the references of
  // the earlier value still waiting here: they would write into storage that is gone.
  void begin_field(const void* field) {
    // The address identifies the field: an override of a template's component writes to the same
    // address as the template's own value did, so its queued reference is found and dropped here.
    std::erase_if(pending_, [field](const Pending& p) { return p.field == field; });
    field_ = field;
  }
  ObjectRef base() const { return base_; }
  void set_base(ObjectRef b) { base_ = b; }

 private:
  // `where` is finished text, not a FieldPlace, since the strings a FieldPlace points to are gone
  // by the time resolve_all runs.
  struct Pending {
    ObjectRef base;
    std::string path;
    Bind bind;
    std::string where;
    const void* field;
  };

  // A leading "/" searches from the scene's top, and so does any path but "." when there is no
  // base. Otherwise it walks part by part: from base Enemy, "../Gun/Muzzle" goes to the parent,
  // its child Gun, then Muzzle. A step that finds nothing gives a null reference, which the
  // callers report.
  ObjectRef resolve_path(ObjectRef base, std::string_view path) {
    if (!path.empty() && path[0] == '/') return e_.find_path(path.substr(1));
    if (path == ".") return base;
    if (!base) return e_.find_path(path);
    ObjectRef cur = base;
    if (path.substr(0, 2) == "./") path.remove_prefix(2);
    while (!path.empty()) {
      size_t slash = path.find('/');
      std::string_view part = path.substr(0, slash);
      Object* o = cur.get();
      if (!o) return {};
      cur = part == ".." ? o->parent() : o->find_child(part);
      if (!cur) return {};
      path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return cur;
  }

  void apply_components(Object& o, const json& list, const std::string& file);
  void apply_fields(Component& c, const json& j, const std::string& file, const std::string& obj_path,
                    bool skip_type_keys);
  void apply_overrides(ObjectRef root, const json& overrides, const std::string& file);

  Engine& e_;
  const fs::path& assets_;
  int depth_;
  // Root of the innermost template being built, null among a scene's own objects; relative
  // references start here.
  ObjectRef base_;
  FieldPlace where_;
  // Only compared, not read through.
  const void* field_ = nullptr;
  std::vector<Pending> pending_;
};

// Owns copies of the name, folder and JSON, so it can make instances after the Builder that loaded
// it is gone. Each instance is built by walking the JSON again.
class TemplateData final : public PrefabData {
 public:
  TemplateData(std::string name, fs::path assets, json root)
      : name_(std::move(name)), assets_(std::move(assets)), root_(std::move(root)) {}
  const std::string& source() const override { return name_; }
  const json& root() const { return root_; }
  // Uses a Builder of its own, so the references are bound before the instance is returned, with
  // relative paths starting at the new root. A failure is only logged, so callers must expect a
  // null reference.
  ObjectRef instantiate(Engine& e, ObjectRef parent) const override {
    Builder b(e, assets_);
    ObjectRef made;
    try {
      made = b.build_object(root_, parent, name_, 0, true);
      b.resolve_all();
    } catch (const LoadError& err) {
      e.destroy(made);
      warn(err.message);
      return {};
    }
    return made;
  }
  // Set once the trial build in load_prefab has passed, and kept with the cached template so that
  // later uses skip it.
  bool validated = false;
  bool checking = false;  // its check is under way further up: a template may spawn itself

 private:
  std::string name_;
  fs::path assets_;
  json root_;
};

std::shared_ptr<TemplateData> load_template(const fs::path& assets, const std::string& name, std::string& err) {
  // Refuses ".." anywhere in the name, so even "a..b.json" fails.
  if (name.empty() || name.find("..") != std::string::npos || fs::path(name).is_absolute()) {
    err = "template '" + name + "' must be a file inside the assets folder";
    return nullptr;
  }
  fs::path p = assets / name;
  // Normalised so that "fx/./spark.json" and "fx/spark.json" share one entry, and with it one
  // `validated` flag.
  std::string key = p.lexically_normal().string();
  auto& cache = template_cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  json j;
  if (!read_json_file(p, name, j, err)) return nullptr;
  if (!j.is_object() || !j.contains("template") || !j["template"].is_object()) {
    err = name + ": a template file holds {\"template\": OBJECT}";
    return nullptr;
  }
  // Only the "template" object is kept; other top-level keys are ignored here, whereas a scene
  // file refuses them. Failed loads are not cached and are tried again next time.
  auto t = std::make_shared<TemplateData>(name, assets, j["template"]);
  cache[key] = t;
  return t;
}

// A key not listed here fails the load, so a misspelt one is reported. A new key must be added
// here as well as read in build_object.
const char* const kObjectKeys[] = {"name",       "tag",      "active",   "position", "rotation",
                                   "components", "children", "template", "overrides"};

// The order matters. The template is expanded first, so the name, tag, active flag and placement
// written on the instance replace the template's. Overrides come last, so they can also reach
// components and children added by this same object.
ObjectRef Builder::build_object(const json& j, ObjectRef parent, const std::string& file, int depth,
                                bool template_root) {
  std::string parent_path = parent ? parent->path() : "";
  // Path for messages before the object exists: an unnamed child of "Hall" shows as "Hall/?".
  auto here = [&](const std::string& name) { return parent_path.empty() ? name : parent_path + "/" + name; };
  if (depth > kMaxDepth) fail(file + ": " + here("?") + ": objects or templates nest too deeply");
  if (!j.is_object()) fail(file + ": " + here("?") + ": an object must be a JSON object");
  std::string name;
  if (j.contains("name")) {
    if (!j["name"].is_string()) fail(file + ": " + here("?") + ": \"name\" must be text");
    name = j["name"].get<std::string>();
  }
  std::string path = here(name.empty() ? "?" : name);
  for (auto& [k, _] : j.items())
    if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), k) == std::end(kObjectKeys))
      fail(file + ": " + path + ": unknown key '" + k + "'");

  const ObjectRef saved_base = base_;
  ObjectRef made;
  if (j.contains("template")) {
    if (!j["template"].is_string()) fail(file + ": " + path + ": \"template\" must be a file name");
    std::string err;
    auto t = load_template(assets_, j["template"].get<std::string>(), err);
    if (!t) fail(file + ": " + path + ": " + err);
    // The same Builder goes on, so the template's references join this queue, while messages name
    // the template's file.
    made = build_object(t->root(), parent, t->source(), depth + 1, true);
  } else {
    // Only a plain object must have a name; an instance without one keeps the name of the
    // template's root.
    if (name.empty()) fail(file + ": " + path + ": an object needs a \"name\"");
    made = e_.create_object(name, parent);
  }
  if (template_root) base_ = made;  // the template's own paths start at its root
  Object& o = *made.get();
  if (!name.empty()) o.set_name(name);
  // Read again from the object, whose name may have come from the template.
  path = o.path();
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) fail(file + ": " + path + ": \"tag\" must be text");
    o.set_tag(j["tag"].get<std::string>());
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) fail(file + ": " + path + ": \"active\" must be true or false");
    o.set_active(j["active"].get<bool>());
  }
  // An absent key gives nullopt, which leaves the template's or the engine's value alone. A number
  // like 1e39 fits a double but not a float, and is refused.
  auto vec = [&](const char* key) -> std::optional<Vec3> {
    if (!j.contains(key)) return std::nullopt;
    const json& v = j[key];
    auto num = [](const json& n) {  // beyond the float range it would become infinity
      return n.is_number() && std::fabs(n.get<double>()) <= std::numeric_limits<float>::max();
    };
    if (!v.is_array() || v.size() != 3 || !num(v[0]) || !num(v[1]) || !num(v[2]))
      fail(file + ": " + path + ": \"" + key + "\" must be [x, y, z]");
    return Vec3{v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  };
  if (auto p = vec("position")) o.set_local_position(*p);
  if (auto r = vec("rotation")) o.set_local_rotation(Quat::euler(*r));
  if (j.contains("components")) apply_components(o, j["components"], file);
  if (j.contains("children")) build_list(j["children"], made, file, path, depth + 1);
  if (j.contains("overrides")) {
    if (!j.contains("template")) fail(file + ": " + path + ": \"overrides\" belong to a template instance");
    apply_overrides(made, j["overrides"], file);
  }
  // The nested call for a template restores the base before it returns, so components and
  // overrides written on an instance resolve from the file that wrote them, not from inside the
  // template.
  base_ = saved_base;
  return made;
}

void Builder::apply_components(Object& o, const json& list, const std::string& file) {
  std::string path = o.path();
  if (!list.is_array()) fail(file + ": " + path + ": \"components\" must be a list");
  for (const json& c : list) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      fail(file + ": " + path + ": a component needs a \"type\"");
    std::string type = c["type"].get<std::string>();
    const TypeInfo* t = Registry::get().find(type);
    if (!t) fail(file + ": " + path + ": unknown component type '" + type + "'");
    Component& comp = o.add(*t);
    apply_fields(comp, c, file, path, true);
  }
}

// Writes only the fields present in `j`; the others keep their values. `skip_type_keys` is true
// for a component entry, whose "type" chose the class, and false for overrides, where the type is
// the key outside.
void Builder::apply_fields(Component& c, const json& j, const std::string& file, const std::string& obj_path,
                           bool skip_type_keys) {
  const TypeInfo& t = c.type();
  auto where = [&] { return file + ": " + obj_path + ": component " + t.name; };  // for messages only
  if (!j.is_object()) fail(where() + ": fields must be a JSON object");
  for (auto& [key, value] : j.items()) {
    if (skip_type_keys && key == "type") continue;
    if (key == "enabled") {
      if (!value.is_boolean()) fail(where() + ": \"enabled\" must be true or false");
      c.enabled = value.get<bool>();
      continue;
    }
    const FieldInfo* f = t.field(key);
    if (!f) fail(where() + ": unknown field '" + key + "'");
    // The place and the field address must be set before from_json, because a codec that meets a
    // reference calls defer, which records both.
    set_where({&file, &obj_path, &t.name, &key});
    begin_field(f->address(&c));
    std::string err;
    if (!f->codec->from_json(f->address(&c), value, *this, err)) fail(where() + ": field " + key + ": " + err);
  }
  set_where({});  // the pieces belong to this call
}

// For {"Arm/Gun": {"Weapon": {"damage": 5}}} it walks from the instance's root to Gun, fetches its
// Weapon and writes just `damage`.
void Builder::apply_overrides(ObjectRef root, const json& overrides, const std::string& file) {
  std::string root_path = root->path();
  if (!overrides.is_object()) fail(file + ": " + root_path + ": \"overrides\" must map paths to components");
  for (auto& [rel, comps] : overrides.items()) {
    // Looked up at once, not deferred, so the target must already be built.
    ObjectRef target = rel.empty() || rel == "." ? root : resolve_path(root, rel);
    if (!target) fail(file + ": " + root_path + ": overrides name no object at '" + rel + "'");
    Object& o = *target.get();
    if (!comps.is_object()) fail(file + ": " + o.path() + ": overrides must map types to fields");
    for (auto& [type, fields] : comps.items()) {
      // An object's own tag and active flag may be overridden too (hit colliders of an
      // enemy carry their slot's tags); every other key names a component type.
      if (type == "tag" || type == "active") {
        if (type == "tag" && !fields.is_string()) fail(file + ": " + o.path() + ": \"tag\" must be text");
        if (type == "active" && !fields.is_boolean())
          fail(file + ": " + o.path() + ": \"active\" must be true or false");
        if (type == "tag") o.set_tag(fields.get<std::string>());
        else o.set_active(fields.get<bool>());
        continue;
      }
      const TypeInfo* t = Registry::get().find(type);
      if (!t) fail(file + ": " + o.path() + ": unknown component type '" + type + "'");
      Component* c = o.get(*t);
      // Overrides change components but do not add them; adding is done by "components".
      if (!c) fail(file + ": " + o.path() + ": overrides a " + type + " that the object does not have");
      apply_fields(*c, fields, file, o.path(), false);
    }
  }
}

}  // namespace

// `ctx` must be a Builder, as the cast is not checked.
Prefab load_prefab(LoadContext& ctx, const std::string& name, std::string& err) {
  auto& b = static_cast<Builder&>(ctx);
  auto t = load_template(b.assets(), name, err);
  if (!t) return nullptr;
  // If A spawns B and B spawns A, checking A starts a check of B, whose request for A finds
  // `checking` set and returns A at once instead of recursing.
  if (!t->validated && !t->checking) {
    // Spawned templates are checked once now, so a bad one fails the load rather than a shot.
    Engine& e = b.engine();
    // An inactive parent for the trial copy. If build_object throws, it returns no root to
    // destroy, but the probe is still at hand.
    ObjectRef probe = e.create_object("template check");
    e.resolve(probe)->set_active(false);
    // A separate Builder, because the trial's references must be bound now, while those of the
    // outer load wait for objects not built yet.
    Builder check(e, b.assets());
    t->checking = true;
    try {
      check.build_object(t->root(), probe, t->source(), b.depth() + 1, true);
      check.resolve_all();
    } catch (const LoadError& le) {
      // Cleared on failure too, with `validated` still false, so the next request checks the
      // template again.
      t->checking = false;
      e.destroy(probe);
      err = le.message;
      return nullptr;
    }
    t->checking = false;
    e.destroy(probe);
    t->validated = true;
  }
  return t;
}

bool SceneLoader::load_scene_text(Engine& e, const std::string& file, const std::string& text, std::string& err) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& pe) {  // parse_error, or out_of_range for a number beyond double
    err = file + ": not valid JSON (" + json_reason(pe) + ")";
    return false;
  }
  if (!j.is_object() || !j.contains("objects")) {
    err = file + ": a scene file holds {\"objects\": [...]}";
    return false;
  }
  for (auto& [k, _] : j.items())
    if (k != "objects") {
      err = file + ": unknown key '" + k + "'";
      return false;
    }
  // Objects already in the engine must survive a failed load. With A here before and A, B, C
  // afterwards, the handler below destroys B and C only.
  std::vector<ObjectRef> before = e.roots();
  Builder b(e, assets_);
  try {
    b.build_list(j["objects"], {}, file, "", 0);
    b.resolve_all();
  } catch (const LoadError& le) {
    // Remove what this load made; nothing half-built runs.
    std::vector<ObjectRef> now = e.roots();
    for (ObjectRef r : now)
      if (std::find(before.begin(), before.end(), r) == before.end()) e.destroy(r);
    err = le.message;
    return false;
  }
  return true;
}

bool SceneLoader::load_scene_file(Engine& e, const std::string& file, std::string& err) {
  std::ifstream in(assets_ / file, std::ios::binary);
  if (!in) {
    err = (assets_ / file).string() + ": cannot be read";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (ss.str().size() > kMaxFileBytes) {
    err = file + ": file is too large";
    return false;
  }
  return load_scene_text(e, file, ss.str(), err);
}

// Use `out` only when this returns true: it is cleared once the outline is accepted, then filled
// entry by entry. If the third scene is bad, the message says "scene 2", counting from 0, and two
// entries remain.
bool SceneLoader::load_build_list(std::vector<SceneEntry>& out, std::string& err) {
  json j;
  if (!read_json_file(assets_ / "build.json", (assets_ / "build.json").string(), j, err)) return false;
  const std::string where = (assets_ / "build.json").string();
  if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    err = where + ": holds {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}";
    return false;
  }
  out.clear();
  for (size_t i = 0; i < j["scenes"].size(); ++i) {
    const json& s = j["scenes"][i];
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
        !s["file"].is_string()) {
      err = where + ": scene " + std::to_string(i) + " needs a \"name\" and a \"file\"";
      return false;
    }
    out.push_back({s["name"].get<std::string>(), s["file"].get<std::string>()});
  }
  return true;
}

// The callback keeps `this`, so the loader must outlive the engine's use of it.
void SceneLoader::attach(Engine& e) {
  e.set_scene_builder(
      [this](Engine& eng, const SceneEntry& s, std::string& err) { return load_scene_file(eng, s.file, err); });
}

}  // namespace eng
