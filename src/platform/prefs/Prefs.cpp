#include "Prefs.h"

#include "platform/core/Rename.h"
#include "platform/data/Files.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Values = std::map<std::string, int32_t, std::less<>>;

constexpr const char* kLockName = "prefs.lock";
constexpr const char* kFormat = "shooter-prefs";
constexpr int kVersion = 1;
// Real files are a few KiB; refusing huge ones keeps a bogus file from eating memory at startup.
constexpr std::size_t kMaxFileBytes = 16u << 20;
// The document is an object holding the "values" object. Each level of brackets costs the
// parser a value built, so deeper nesting is refused as it is met, before it costs anything.
constexpr int kMaxDepth = 2;

struct TooDeep {};

// Keys may hold any bytes; quote them JSON-style so a report stays on one line.
std::string quoted(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); }

// Stderr reports must be exactly one line whatever the file or OS put in them.
std::string one_line(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return s;
}

// Fills `out` if `text` is a valid prefs document; false with the reason it is not.
bool parse_document(const std::string& text, Values& out, std::string& err) {
  auto fail = [&err](std::string why) {
    err = std::move(why);
    return false;
  };
  json doc;
  try {
    doc = json::parse(text, [](int depth, json::parse_event_t event, json&) {
      if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
          depth >= kMaxDepth)
        throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    return fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
  } catch (const json::exception& e) {
    // Keep "line L, column C: ..." and drop the library's "[json.exception...]" prefix.
    const std::string what = e.what();
    const std::string at = "parse error at ";
    if (auto pos = what.find(at); pos != std::string::npos) return fail(what.substr(pos + at.size()));
    if (auto pos = what.find("] "); pos != std::string::npos) return fail(what.substr(pos + 2));
    return fail(what);
  }
  if (!doc.is_object()) return fail("top level is not an object");
  auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormat)
    return fail("\"format\" is not \"shooter-prefs\"");
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() != kVersion)
    return fail("unsupported \"version\"");
  auto values = doc.find("values");
  if (values == doc.end() || !values->is_object()) return fail("\"values\" is missing or not an object");

  Values parsed;
  for (auto it = values->begin(); it != values->end(); ++it) {
    const json& v = it.value();
    if (!v.is_number_integer()) return fail("value of " + quoted(it.key()) + " is not an integer");
    // The parser stores non-negative numbers as unsigned, negative ones as signed.
    const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                                             : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
    if (!fits) return fail("value of " + quoted(it.key()) + " does not fit in 32 bits");
    parsed[it.key()] = static_cast<int32_t>(v.get<int64_t>());
  }
  out = std::move(parsed);
  return true;
}

std::string serialize(const Values& values) {
  nlohmann::ordered_json doc;  // ordered so the file reads format, version, values
  doc["format"] = kFormat;
  doc["version"] = kVersion;
  // Built in one pass from the map, whose keys are unique and sorted already: inserting them
  // one by one would search the ordered object for each key, a save quadratic in its size.
  doc["values"] = nlohmann::ordered_json::object_t(values.begin(), values.end());
  // Invalid UTF-8 in a key would make dump() throw; store U+FFFD instead of losing the whole save.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// denied: the file is there but this program may not open it. It is not damaged, so it is
// neither moved nor written over.
enum class ReadResult { missing, ok, unreadable, denied };

ReadResult read_file(const fs::path& path, std::string& text, std::string& reason) {
  // Only a regular file is opened: opening a device (a link to one) may do something of its own.
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    reason = "not a regular file";
    return ReadResult::unreadable;
  }
  // O_NONBLOCK: a FIFO put in place of the file meanwhile must not hang the game at startup.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR: a file sits where the folder should be; flush() reports that one.
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::missing;
    reason = std::strerror(errno);
    return errno == EACCES || errno == EPERM ? ReadResult::denied : ReadResult::unreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
  } else if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) {
    reason = "file too large";
  } else {
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reason = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<std::size_t>(n));
      if (text.size() > kMaxFileBytes) {
        reason = "file too large";
        break;
      }
    }
  }
  ::close(fd);
  return reason.empty() ? ReadResult::ok : ReadResult::unreadable;
}

// Moves file to the first free FILE.corrupt-N. RENAME_NOREPLACE makes "is it free" and the
// move one atomic step, so an earlier corrupt copy can never be clobbered. Returns 0 or errno.
int move_aside(const fs::path& file, fs::path& moved_to, const std::function<int()>& fault) {
  if (fault)
    if (const int err = fault(); err != 0) return err;
  for (int n = 1; n <= 100000; ++n) {
    fs::path target = file;
    target += ".corrupt-" + std::to_string(n);
    if (rename_noreplace(file.c_str(), target.c_str()) == 0) {
      moved_to = target;
      return 0;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // Filesystem without RENAME_NOREPLACE: check then rename; only a concurrent writer could race us.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return errno;
    if (::rename(file.c_str(), target.c_str()) == 0) {
      moved_to = target;
      return 0;
    }
    return errno;
  }
  return EEXIST;
}

// Why no filesystem takes `path`: a name in it over the limit, or the whole path.
std::string name_too_long(const fs::path& path) {
  for (const fs::path& part : path)
    if (part.native().size() > NAME_MAX)
      return "a name in its path is " + std::to_string(part.native().size()) + " characters long, more than the " +
             std::to_string(NAME_MAX) + " a filesystem takes";
  return "its path is " + std::to_string(path.native().size()) + " characters long, more than the system takes";
}

bool is_link(const fs::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A save through a link replaces the file at its end, which may be outside the data folder:
// only a regular file (or a name not made yet) may be replaced there, never a folder, a
// device or another program's link. "" when the save may go through, else why not.
std::string link_target_problem(const fs::path& file) {
  fs::path real;
  if (const int err = resolve_links(file, real); err != 0) return std::strerror(err);
  struct stat st {};
  if (::lstat(real.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  return S_ISREG(st.st_mode) ? "" : real.string() + " is not a regular file";
}

}  // namespace

bool Prefs::open(const std::filesystem::path& dir, std::string* refusal) {
  values_.clear();
  dirty_ = false;
  write_error_reported_ = false;
  corrupt_pending_ = false;
  memory_only_ = false;
  lock_.release();
  dir_ = dir;
  file_ = dir.empty() ? fs::path{} : dir / "prefs.json";
  if (file_.empty()) return true;
  // Made now, not at the first save, because the lock lives in it. A folder that cannot be made
  // (or locked) here is reported by the first save, which tries again; one whose name no
  // filesystem takes never will be.
  if (make_folders(dir_) == ENAMETOOLONG) {
    std::fprintf(stderr, "prefs: the data folder %s cannot be made: %s; progress is kept in memory only, not saved\n",
                 one_line(dir_.string()).c_str(), name_too_long(dir_).c_str());
    memory_only_ = true;
    return true;
  }
  std::string why;
  if (lock_.acquire(dir_, kLockName, why) == FolderLock::Result::busy) {
    if (refusal)
      *refusal = "the data folder " + dir_.string() + " is in use by another running game; close that one first";
    dir_.clear();
    file_.clear();
    return false;
  }
  try {
    load();
    // Only the folder's one writer may take another's temporary files for leftovers. After the
    // load, which has moved a link to something that is no store aside.
    if (lock_.held()) remove_leftover_temporaries(file_);
  } catch (...) {
    // Only allocation failure can get here; a game without saved prefs beats a crash.
    values_.clear();
  }
  return true;
}

void Prefs::load() {
  std::string text;
  std::string reason;
  const char* problem = "could not be read";
  switch (read_file(file_, text, reason)) {
    case ReadResult::missing:
      return;
    case ReadResult::ok:
      if (parse_document(text, values_, reason)) return;
      problem = "is not valid";
      break;
    case ReadResult::unreadable:
      break;
    case ReadResult::denied:
      // Not damaged, only closed to this program (another account's, or its rights taken away):
      // what it holds may come back, so it is kept as it is and nothing is written over it.
      memory_only_ = true;
      std::fprintf(stderr,
                   "prefs: %s cannot be opened (%s); it is left as it is, and progress is kept in memory only, "
                   "not saved\n",
                   one_line(file_.string()).c_str(), one_line(reason).c_str());
      return;
  }
  move_aside_reporting(problem, reason);
}

// What goes aside is the name in the data folder, a link included: whatever a link leads to may
// be anyone's, outside the folder (a folder of documents, /dev/null), and is never touched.
void Prefs::move_aside_reporting(const char* problem, const std::string& reason) {
  std::string what = file_.string();
  if (is_link(file_)) {
    std::error_code ec;
    what += ", a link to " + fs::read_symlink(file_, ec).string() + ",";
  }
  fs::path moved_to;
  const int err = move_aside(file_, moved_to, move_fault_);
  if (err == 0) {
    sync_dir(dir_);  // best effort: the move is already atomic, this only makes it stick sooner
    std::fprintf(stderr, "prefs: %s %s (%s); moved aside to %s, starting from defaults\n", one_line(what).c_str(),
                 problem, one_line(reason).c_str(), one_line(moved_to.string()).c_str());
    return;
  }
  // Kept in place untouched; flush() retries the move before it would write over it.
  corrupt_pending_ = err != ENOENT;
  std::fprintf(stderr, "prefs: %s %s (%s); could not move it aside (%s), starting from defaults\n",
               one_line(what).c_str(), problem, one_line(reason).c_str(), std::strerror(err));
}

int32_t Prefs::get_int(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void Prefs::set_int(std::string_view key, int32_t v) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), v);
    dirty_ = true;
  } else if (it->second != v) {
    it->second = v;
    dirty_ = true;
  }
}

bool Prefs::has(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Prefs::dirty() const { return dirty_; }

bool Prefs::flush() {
  if (!dirty_) return true;
  if (file_.empty() || memory_only_) {
    dirty_ = false;  // in-memory mode: nothing to persist, so nothing is pending
    return true;
  }
  try {
    if (const int err = make_folders(dir_); err != 0) return write_failed("create folder", std::strerror(err));
    if (!lock_for_writing()) return false;

    if (corrupt_pending_) {
      fs::path moved_to;
      const int err = move_aside(file_, moved_to, move_fault_);
      if (err != 0 && err != ENOENT) return write_failed("move invalid prefs.json aside", std::strerror(err));
      corrupt_pending_ = false;
      if (err == 0) std::fprintf(stderr, "prefs: moved invalid %s aside to %s\n", file_.c_str(), moved_to.c_str());
    } else if (is_link(file_)) {
      // Made a link to something else since the start (ln -s /dev/null prefs.json): the link
      // goes aside, not whatever it now leads to.
      if (const std::string why = link_target_problem(file_); !why.empty()) {
        fs::path moved_to;
        const int err = move_aside(file_, moved_to, move_fault_);
        if (err != 0 && err != ENOENT) {
          corrupt_pending_ = true;
          return write_failed("move the link prefs.json aside", std::strerror(err));
        }
        if (err == 0)
          std::fprintf(stderr, "prefs: %s became a link to what holds no store (%s); moved the link aside to %s\n",
                       one_line(file_.string()).c_str(), one_line(why).c_str(), one_line(moved_to.string()).c_str());
      }
    }

    const char* step = "";
    if (const int err = replace_file(file_, serialize(values_), step); err != 0)
      return write_failed(step, std::strerror(err));
  } catch (const std::exception& e) {
    return write_failed("prepare data", e.what());
  }
  dirty_ = false;
  write_error_reported_ = false;
  return true;
}

// Nothing is written without the folder's lock: it was not to be had at the start (no folder
// yet), or the folder was removed or replaced since, where another game may have locked a new one.
bool Prefs::lock_for_writing() {
  if (lock_.held() && lock_.in_place()) return true;
  std::string why;
  switch (lock_.acquire(dir_, kLockName, why)) {
    case FolderLock::Result::held:
      return true;
    case FolderLock::Result::busy:
      return write_failed("lock the folder", "in use by another running game");
    case FolderLock::Result::failed:
      break;
  }
  return write_failed("lock the folder", why);
}

bool Prefs::write_failed(const char* step, const std::string& reason) {
  if (!write_error_reported_) {
    write_error_reported_ = true;
    std::fprintf(stderr, "prefs: cannot save in folder %s (%s: %s); keeping values in memory and retrying\n",
                 dir_.c_str(), step, one_line(reason).c_str());
  }
  return false;
}

void Prefs::clear_memory() {
  values_.clear();
  dirty_ = false;
}

const std::filesystem::path& Prefs::file() const { return file_; }

std::filesystem::path default_data_dir(const std::filesystem::path& override_dir) {
  if (!override_dir.empty()) return override_dir;
  // XDG says relative values are invalid and must be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return fs::path(xdg) / "shooter";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return fs::path(home) / ".local" / "share" / "shooter";
  // No HOME (bare service environments): the account database still knows the home folder.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384u);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0')
    return fs::path(found->pw_dir) / ".local" / "share" / "shooter";
  return {};  // nowhere sensible: open() on an empty path keeps prefs in memory only
}

}  // namespace eng
