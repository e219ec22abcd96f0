// main.cpp -- kakugen: prints one maxim from a dictionary; a user program of zop.
// Usage: kakugen [dictionary]; the dictionary is kakugen.dic when none is named.
// A terminal under a UTF-8 locale is shown the Shift_JIS text in UTF-8, a Windows console
// in UTF-16; pipes get bytes.
#include <cstdio>

#ifndef _WIN32
#include <unistd.h>

#include <clocale>
#endif

#include "terminal.h"
#include "zop.h"

int main(int argc, char** argv) {
#ifndef _WIN32
  // The terminal's encoding, for this program and for zop's messages. It decides only
  // what a terminal is shown, so output that all goes to pipes and files skips it.
  if (isatty(STDOUT_FILENO) == 1 || isatty(STDERR_FILENO) == 1) std::setlocale(LC_CTYPE, "");
#endif
  const bool utf8_errors = zop::IsUtf8Terminal(stderr);
  if (argc > 2) {
    zop::WriteText(stderr,
                   "\x88\xf8\x90\x94\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xdc\x82\xb7\n",
                   utf8_errors);  // 引数が多すぎます\n
    return 1;
  }
  const char* path = argc == 2 ? argv[1] : "kakugen.dic";
  ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
  if (ZOP_LoadDic(path) != ZOP_DIC_OK) {
    std::fputs(path, stderr);  // the user's own bytes, already in the terminal's encoding
    zop::WriteText(stderr,
                   ": \x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5"
                   "\x82\xdc\x82\xb5\x82\xbd\n",
                   utf8_errors);  // : 読み込みに失敗しました\n
    return 1;
  }
  if (const char* text = ZOP_MakeKakugen()) {
    zop::WriteText(stdout, text, zop::IsUtf8Terminal(stdout));
  }
  // A maxim that did not arrive is a failure (a closed pipe ends the program by SIGPIPE
  // before this).
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    zop::WriteText(stderr,
                   "\x95\x57\x8f\x80\x8f\x6f\x97\xcd\x82\xc9\x8f\x91\x82\xab\x8d\x9e"
                   "\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\n",
                   utf8_errors);  // 標準出力に書き込めませんでした\n
    return 1;
  }
  return 0;
}
