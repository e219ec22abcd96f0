// program_posix.cpp -- the running program on Linux: /proc names its file, and SIGPIPE,
// which would end it at a write to a closed pipe, is ignored; the language is gettext's.
#include "system/program.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace zopdic {

std::string ProgramPath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

Language ProcessLanguage() {
  return ChooseLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"),
                        std::getenv("LANGUAGE"), nullptr);
}

}  // namespace zopdic
