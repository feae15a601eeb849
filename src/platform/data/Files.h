#pragma once
// Replacing a file so that a crash at any moment leaves the old one or the new one, never a
// mix: write a temporary file beside it, force it to disk, rename it over the old one, and
// sync the folder so the rename sticks. And a lock that keeps a folder to one program at a time.
#include <filesystem>
#include <string>

namespace eng {

// Creates `dir` and whatever of its parents is missing, syncing the folder that holds each new
// one, so that the new folders last through a power cut with what is then written in them.
// Returns 0 or errno.
int make_folders(const std::filesystem::path& dir);

// Where a write to `file` lands: `file` itself or, when it is a symbolic link (as a dotfile
// manager leaves it), the end of the link's chain, which need not exist yet. Returns 0 or
// errno (ELOOP for a chain that does not end).
int resolve_links(const std::filesystem::path& file, std::filesystem::path& target);

// Replaces `file` with `data`. A link at `file` stays and its target is replaced. The data goes
// to a temporary file made under a fresh name beside the target, exclusively and never through
// a link, so nothing left at any name can redirect or hold up the write. The target's folder
// must exist. Returns 0 or errno, with `step` naming what failed; the old file is then intact.
int replace_file(const std::filesystem::path& file, const std::string& data, const char*& step);

// Removes the temporary files that replacing `file` left when the program was killed halfway.
// Only for the folder's one writer: another program's write in progress would lose its file.
void remove_leftover_temporaries(const std::filesystem::path& file);

// Makes renames inside `dir` durable. Returns 0 or errno.
int sync_dir(const std::filesystem::path& dir);

// An exclusive lock on a folder, through a lock file in it, held while the object lives; the
// kernel lets go of it when the program dies, however it dies. Locks on one folder within one
// program share the lock, so only another program is ever refused. Programs the game starts
// do not inherit it.
class FolderLock {
 public:
  enum class Result { held, busy, failed };
  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on `dir` (which must exist) through its file `name`. `failed` leaves the
  // reason in `why`.
  Result acquire(const std::filesystem::path& dir, const char* name, std::string& why);
  void release();
  bool held() const { return shared_ >= 0; }
  // The lock file held is still the one at its name: the folder was not removed or replaced
  // meanwhile, where another program could have locked a new one.
  bool in_place() const;

 private:
  int shared_ = -1;  // entry in the program's table of held locks
};

}  // namespace eng
