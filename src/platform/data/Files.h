#pragma once
// Replacing a file so that a crash at any moment leaves the old one or the new one, never a
// mix: write a temporary file beside it, force it to disk, rename it over the old one, and
// sync the folder so the rename sticks.
#include <filesystem>
#include <string>

namespace eng {

// Writes `data` to `tmp` (never through a symlink there) and forces it to disk, for the caller
// to rename into place. Returns 0 or errno, with `step` naming what failed; a failed write
// removes `tmp`.
int write_durably(const std::filesystem::path& tmp, const std::string& data, const char*& step);

// Makes renames inside `dir` durable. Returns 0 or errno.
int sync_dir(const std::filesystem::path& dir);

}  // namespace eng
