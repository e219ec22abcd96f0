// program_win32.cpp -- the running program on Windows: its module names its file, by a
// wide path of any length, and a write to a closed pipe fails with no signal to ignore.
#include <windows.h>

#include <cstdlib>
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

Language ProcessLanguage() {
  // The C runtime's getenv reads the variables in the ANSI code page: their values that
  // matter here are ASCII.
  const Language ui = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE
                          ? Language::kJapanese
                          : Language::kEnglish;
  return ChooseLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                        std::getenv("LANGUAGE"), &ui);
}

}  // namespace zopdic
