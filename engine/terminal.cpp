// terminal.cpp -- Shift_JIS text converted to UTF-8 for a terminal, through iconv(3).
// Plain C calls and one stack buffer: nothing here throws or uses operator new.
#include "terminal.h"

#ifndef _WIN32
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace zop {

#ifdef _WIN32
// The console's code page is the system's own, 932 where these dictionaries are read.
bool IsUtf8Terminal(std::FILE*) { return false; }

void WriteText(std::FILE* out, std::string_view text, bool) {
  std::fwrite(text.data(), 1, text.size(), out);
}
#else
bool IsUtf8Terminal(std::FILE* out) {
  return isatty(fileno(out)) == 1 && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void WriteText(std::FILE* out, std::string_view text, bool utf8) {
  const iconv_t none = reinterpret_cast<iconv_t>(-1);
  iconv_t cd = utf8 ? iconv_open("UTF-8", "CP932") : none;
  if (cd == none) {
    std::fwrite(text.data(), 1, text.size(), out);
    return;
  }
  char* in = const_cast<char*>(text.data());  // iconv reads through it, never writes
  size_t in_left = text.size();
  while (in_left > 0) {
    char converted[1024];
    char* dst = converted;
    size_t room = sizeof converted;
    // EILSEQ: a byte that does not convert; EINVAL: a character cut off at the end.
    const bool stuck = iconv(cd, &in, &in_left, &dst, &room) == static_cast<size_t>(-1) &&
                       errno != E2BIG;
    std::fwrite(converted, 1, sizeof converted - room, out);
    if (stuck) {
      std::fputs("\xEF\xBF\xBD", out);  // U+FFFD
      ++in;
      --in_left;
    }
  }
  iconv_close(cd);
}
#endif

}  // namespace zop
