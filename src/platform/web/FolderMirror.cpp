/*
 * Compares a folder's regular files with a snapshot kept from the last look, and gives back the
 * files whose bytes differ and the names that are gone. Each look builds a fresh snapshot, taking
 * contents from the old one where a file's stat is unchanged, and then replaces it. Subfolders are
 * not entered.
 */
#include "platform/web/FolderMirror.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>

namespace eng::web {
namespace {

bool ends_with(const std::string& s, const char* tail) {
  const std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool read_whole(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::map<std::string, FolderMirror::Seen> FolderMirror::scan(const std::map<std::string, Seen>& known, bool& ok) const {
  std::map<std::string, Seen> now;
  std::error_code ec;
  ok = false;
  std::filesystem::directory_iterator it(dir_, ec), end;
  // A folder that cannot be opened leaves ok false, which changes() treats as no look at all.
  if (ec) return now;
  for (; it != end; it.increment(ec)) {
    if (ec) return now;
    const std::string name = it->path().filename().string();
    struct stat st {};
    // lstat does not follow links, so a symbolic link is skipped even when it points to a regular
    // file.
    if (ends_with(name, ".lock") || ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    Seen s;
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<int64_t>(st.st_size);
    s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // A save replaces the file by a new one (another inode), so an unchanged stat is an
    // unchanged file: most frames read nothing.
    auto k = known.find(name);
    if (k != known.end() && k->second.inode == s.inode && k->second.size == s.size &&
        k->second.mtime_ns == s.mtime_ns) {
      s.content = k->second.content;
    } else if (!read_whole(it->path(), s.content)) {
      continue;  // gone between the listing and the read: the next look sees what replaced it
    }
    now.emplace(name, std::move(s));
  }
  ok = true;
  return now;
}

void FolderMirror::assume_stored() {
  bool ok = false;
  // With nothing known, every file is read whole.
  stored_ = scan({}, ok);
}

FolderChanges FolderMirror::changes() {
  FolderChanges c;
  bool ok = false;
  std::map<std::string, Seen> now = scan(stored_, ok);
  // stored_ is left alone here, so the next look still compares with the previous snapshot.
  if (!ok) return c;
  for (const auto& [name, seen] : now) {
    auto old = stored_.find(name);
    if (old == stored_.end() || old->second.content != seen.content) c.put.emplace_back(name, seen.content);
  }
  for (const auto& [name, seen] : stored_)
    if (!now.count(name)) c.removed.push_back(name);
  stored_ = std::move(now);
  return c;
}

}  // namespace eng::web
