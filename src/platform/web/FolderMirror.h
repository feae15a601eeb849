#pragma once
// What changed in a folder since it was last looked at: the web page keeps its data folder (in
// the page's memory) mirrored in the browser's storage, one transaction per change, and this
// tells it what to put there. Regular files are mirrored whole, by name; lock files (*.lock)
// hold nothing to keep and are left out. No browser here: plain files in, changes out.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace eng::web {

struct FolderChanges {
  std::vector<std::pair<std::string, std::string>> put;  // file name, its whole content
  std::vector<std::string> removed;                      // file names gone since
  bool empty() const { return put.empty() && removed.empty(); }
};

class FolderMirror {
 public:
  explicit FolderMirror(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // The folder as it is now counts as stored (it was just filled from the storage).
  void assume_stored();
  // What changed since the last call (or assume_stored), which from then on counts as stored.
  // A file rewritten with the same bytes is no change. A folder that cannot be read gives none.
  FolderChanges changes();
  // The storage lost what it was last told (its write failed): the next changes() puts every
  // file again.
  void forget() { stored_.clear(); }

 private:
  struct Seen {
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t mtime_ns = 0;
    std::string content;
  };
  std::map<std::string, Seen> scan(const std::map<std::string, Seen>& known, bool& ok) const;

  std::filesystem::path dir_;
  std::map<std::string, Seen> stored_;
};

}  // namespace eng::web
