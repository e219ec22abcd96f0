// console_win32.cpp -- the workbench's text on Windows. A console shows what it is given
// in its own code page (932 on a Japanese system, 437 or 65001 elsewhere), so that the
// UTF-8 the workbench writes would show as mojibake: there, each line that is UTF-8 goes
// out as UTF-16 with WriteConsoleW, which shows it whatever the code page is. A line that
// is not UTF-8 (the Shift_JIS of sample --raw) goes out as its bytes with WriteFile, for
// the console to read in its code page, as --raw asks. A file or a pipe takes the bytes as
// they are, as on every other system.
#include <windows.h>

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "system/output.h"
#include "system/wide_win32.h"

namespace zopdic {
namespace {

// A console takes a bounded piece a call: these many UTF-16 units.
constexpr size_t kConsolePiece = 8192;

int LastErrno() { return ErrnoOf(GetLastError()); }

// Appends the UTF-16 of a line to wide. Returns false, leaving wide as it was, when the
// line is not UTF-8 (an overlong form, a surrogate and a cut sequence are not).
bool AppendWide(std::wstring& wide, std::string_view line) {
  if (line.size() > INT_MAX / 2) return false;
  const int length = static_cast<int>(line.size());
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), length, nullptr, 0);
  if (n <= 0) return false;
  const size_t at = wide.size();
  wide.resize(at + static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), length, wide.data() + at, n);
  return true;
}

// Writes UTF-16 to the console, a piece a call, never parting a surrogate pair.
int WriteWide(HANDLE console, std::wstring& wide) {
  size_t at = 0;
  while (at < wide.size()) {
    size_t piece = std::min(kConsolePiece, wide.size() - at);
    if (at + piece < wide.size() && IS_HIGH_SURROGATE(wide[at + piece - 1])) --piece;
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + at, static_cast<DWORD>(piece), &written, nullptr) ||
        written == 0) {
      return LastErrno();
    }
    at += written;
  }
  wide.clear();
  return 0;
}

// Writes bytes to the handle, for the console to read in its code page.
int WriteRaw(HANDLE console, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 16));
    DWORD written = 0;
    if (!WriteFile(console, bytes.data(), piece, &written, nullptr) || written == 0) {
      return LastErrno();
    }
    bytes.remove_prefix(written);
  }
  return 0;
}

int WriteToConsole(HANDLE console, std::string_view text) {
  std::wstring wide;
  size_t raw_from = std::string_view::npos;  // where the lines that are not UTF-8 begin
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(at, end - at);
    if (AppendWide(wide, line)) {
      if (raw_from != std::string_view::npos) {  // the lines before it; wide holds it alone
        if (int e = WriteRaw(console, text.substr(raw_from, at - raw_from))) return e;
        raw_from = std::string_view::npos;
      }
      if (wide.size() >= kConsolePiece) {
        if (int e = WriteWide(console, wide)) return e;
      }
    } else {
      if (int e = WriteWide(console, wide)) return e;
      if (raw_from == std::string_view::npos) raw_from = at;
    }
    at = end;
  }
  if (raw_from != std::string_view::npos) return WriteRaw(console, text.substr(raw_from));
  return WriteWide(console, wide);
}

}  // namespace

int WriteText(std::FILE* stream, std::string_view text) {
  const int fd = _fileno(stream);  // none for a stream in memory, -2 in a program with no console
  const intptr_t os_handle = fd < 0 ? -1 : _get_osfhandle(fd);
  HANDLE handle = reinterpret_cast<HANDLE>(os_handle);
  DWORD mode = 0;
  if (os_handle == -1 || !GetConsoleMode(handle, &mode)) return WriteBytes(stream, text);
  // What the stream holds goes first, so that the text keeps its place.
  errno = 0;
  if (std::fflush(stream) != 0) return errno ? errno : EIO;
  return WriteToConsole(handle, text);
}

}  // namespace zopdic
