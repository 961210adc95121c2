// Writes the wizards' fuse description file: one line per #fuses word of
// the suite's vocabulary, the word, a blank and its meaning, CR LF ended.
#include <cstdio>

#include "kx_fusewords.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkfusestext OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  for (const kx::FuseWord& w : kx::FuseWords()) std::fprintf(out, "%s %s\r\n", w.word, w.meaning);
  return std::fclose(out) == 0 ? 0 : 1;
}
