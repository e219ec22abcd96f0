// bulk.cpp -- zop_bulk DICTIONARY N: makes N maxims with the library and writes them.
// A user program of the public header, so it measures what a caller of zop gets.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zop.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zop_bulk DICTIONARY N\n");
    return 2;
  }
  long n = std::strtol(argv[2], nullptr, 10);
  ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
  if (ZOP_LoadDic(argv[1]) != ZOP_DIC_OK) {
    std::fprintf(stderr, "zop_bulk: cannot load %s\n", argv[1]);
    return 1;
  }
  static char out[1 << 16];
  std::setvbuf(stdout, out, _IOFBF, sizeof out);
  for (long i = 0; i < n; ++i) {
    const char* text = ZOP_MakeKakugen();
    if (text) std::fwrite(text, 1, std::strlen(text), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
