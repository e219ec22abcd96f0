// program_win32.cpp -- the running program on Windows: its module names its file, by a
// wide path of any length, and a write to a closed pipe fails with no signal to ignore.
#include <windows.h>

#include <string>

#include "system/program.h"
#include "system/wide_win32.h"

namespace zopdic {

std::string ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) {
      path.resize(n);
      return Narrow(path.c_str());
    }
    if (path.size() >= 32768) return std::string();  // longer than any path Windows opens
    path.resize(path.size() * 2);
  }
}

void IgnoreBrokenPipes() {}

}  // namespace zopdic
