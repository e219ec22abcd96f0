// main.cpp -- kakugen: prints one maxim from a dictionary; a user program of zop.
// Usage: kakugen [dictionary]; the dictionary is kakugen.dic when none is named.
#include <cstdio>

#include "zop.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "\x88\xf8\x90\x94\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xdc\x82\xb7\n");
    // 引数が多すぎます\n
    return 1;
  }
  const char* path = argc == 2 ? argv[1] : "kakugen.dic";
  ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
  if (ZOP_LoadDic(path) != ZOP_DIC_OK) {
    std::fprintf(stderr, "%s: \x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5"
                 "\x82\xdc\x82\xb5\x82\xbd\n", path);  // %s: 読み込みに失敗しました\n
    return 1;
  }
  if (const char* text = ZOP_MakeKakugen()) std::printf("%s", text);
  return 0;
}
