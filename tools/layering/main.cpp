// layering ROOT: checks every #include of the repository at ROOT against the house plan's table
// (tools/layering/Layering.cpp). Prints one line per include it does not allow and exits 1 if
// there is any, else prints what it read and exits 0.
#include <cstdio>

#include "Layering.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layering ROOT (the repository's root folder)\n");
    return 2;
  }
  int files = 0, includes = 0;
  const std::vector<layering::Report> reports = layering::check(argv[1], &files, &includes);
  if (files == 0) {
    std::fprintf(stderr, "layering: no code under %s\n", argv[1]);
    return 2;
  }
  for (const layering::Report& r : reports) std::printf("%s\n", layering::format(r).c_str());
  if (!reports.empty()) {
    std::printf("layering: %zu of %d includes in %d files break the house plan\n", reports.size(), includes, files);
    return 1;
  }
  std::printf("layering: %d includes in %d files, all within the house plan\n", includes, files);
  return 0;
}
