// terminal.cpp -- Shift_JIS text converted for a terminal: to UTF-8 through iconv(3), or
// on Windows to UTF-16 for WriteConsoleW. Plain C calls and one stack buffer: nothing
// here throws or uses operator new.
#include "terminal.h"

#ifdef _WIN32
#include <windows.h>

#include <io.h>

#include <cstdint>
#else
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace zop {

#ifdef _WIN32
namespace {

constexpr UINT kShiftJis = 932;

// The console that out writes to, or null when it writes to a file, a pipe or nothing.
HANDLE ConsoleOf(std::FILE* out) {
  const int fd = _fileno(out);  // negative for a program that has no standard streams
  if (fd < 0) return nullptr;
  const intptr_t handle = _get_osfhandle(fd);
  DWORD mode = 0;
  if (handle == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode)) return nullptr;
  return reinterpret_cast<HANDLE>(handle);
}

void WriteWide(HANDLE console, const wchar_t* wide, DWORD length) {
  while (length > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(console, wide, length, &written, nullptr) || written == 0) return;
    wide += written;
    length -= written;
  }
}

}  // namespace

// A console shows text through its own code page, which is not 932 on most systems,
// so a console gets the text's UTF-16 from WriteConsoleW instead, whatever that is.
bool IsUtf8Terminal(std::FILE*) { return false; }

void WriteText(std::FILE* out, std::string_view text, bool) {
  HANDLE console = ConsoleOf(out);
  if (!console) {
    std::fwrite(text.data(), 1, text.size(), out);
    return;
  }
  std::fflush(out);  // what the stream holds goes first, so that the text keeps its place
  wchar_t wide[512];
  DWORD held = 0;
  size_t at = 0;
  while (at < text.size()) {
    const bool pair = IsDBCSLeadByteEx(kShiftJis, static_cast<BYTE>(text[at])) &&
                      at + 1 < text.size();
    int length = pair ? 2 : 1;
    wchar_t c = 0;
    if (MultiByteToWideChar(kShiftJis, MB_ERR_INVALID_CHARS, text.data() + at, length, &c, 1) !=
        1) {
      c = 0xFFFD;  // as on a UTF-8 terminal; a pair's second byte is read again
      length = 1;
    }
    wide[held++] = c;
    at += static_cast<size_t>(length);
    if (held == sizeof wide / sizeof wide[0]) {
      WriteWide(console, wide, held);
      held = 0;
    }
  }
  WriteWide(console, wide, held);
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
