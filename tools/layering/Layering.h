#pragma once
// The house plan's rules for #include, and the check that holds every file of the code to them:
// which folder may include which (the layers of the engine, lowest first, then the game, the
// front ends and the programs on top), and which folder alone may include a library's headers.
// The table itself is in Layering.cpp.
#include <filesystem>
#include <string>
#include <vector>

namespace layering {

struct Report {
  std::string file;  // from the repository's root, with '/'
  int line = 0;
  std::string what;
};

// Every #include in the code folders under `root` (src, app, tests, tools, bench, fuzz) that the
// table does not allow, and every file that lies in no folder of the table; by file, then line.
// `files_read` and `includes_read`, when given, count what was looked at.
std::vector<Report> check(const std::filesystem::path& root, int* files_read = nullptr, int* includes_read = nullptr);

// "FILE:LINE: what", as compilers write their errors.
std::string format(const Report& r);

}  // namespace layering
