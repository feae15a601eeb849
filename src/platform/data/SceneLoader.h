#pragma once
// Scene files and object templates (JSON) into live objects.
//
// A scene file:   {"objects": [OBJECT, ...]}
// A template:     {"template": OBJECT}
// OBJECT:         {"name": "Player", "tag": "Player1", "active": true,
//                  "position": [x, y, z], "rotation": [pitch, yaw, roll] (degrees),
//                  "components": [{"type": "Camera", "enabled": true, FIELD: VALUE, ...}],
//                  "children": [OBJECT, ...]}
// An instance of a template: OBJECT with "template": "templates/enemy.json"; its name, tag,
// active, position and rotation replace the template root's, its components and children are
// added to the root's, and "overrides": {"Child/Path": {"TYPE": {FIELD: VALUE}}} sets fields
// of components inside the instance ("" is the root); "tag" and "active" there set the
// object's own tag and active flag.
//
// References are object paths: in a scene file from the scene's top ("Canvas/Panel"); in a
// template from the template's root ("." is the root, "Gun/Spawn" a descendant); a path
// starting with "/" is always from the scene's top.
//
// Any fault stops the load with one message naming the file, the object path and the field;
// nothing of a failed load stays in the scene.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace eng {

class SceneLoader {
 public:
  explicit SceneLoader(std::filesystem::path assets_dir) : assets_(std::move(assets_dir)) {}
  const std::filesystem::path& assets_dir() const { return assets_; }

  // Builds the scene file's objects into `e`. False with `err` set on any fault.
  bool load_scene_file(Engine& e, const std::string& file, std::string& err);
  // The same from text (tests); `file` names it in messages and resolves templates.
  bool load_scene_text(Engine& e, const std::string& file, const std::string& text, std::string& err);
  // Reads assets/build.json: {"scenes": [{"name": ..., "file": ...}, ...]}.
  bool load_build_list(std::vector<SceneEntry>& out, std::string& err);
  // Hooks this loader into the engine's scene loads.
  void attach(Engine& e);

 private:
  std::filesystem::path assets_;
};

}  // namespace eng
