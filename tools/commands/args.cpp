// args.cpp -- what every zopdic command does alike with its arguments.
#include "commands/args.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "system/output.h"

namespace zopdic {

// An empty command stands for zopdic itself and drops the separators; it must not be null. The
// result is the exit code, for callers to return directly.
int Usage(const char* command, const std::string& problem) {
  PrintText(stderr, "zopdic: %s%s%s\n", command, *command ? ": " : "", problem.c_str());
  WriteText(stderr, Say(N_("Try '%1$s --help'.\n"),
                        {std::string("zopdic") + (*command ? " " : "") + command}));
  return kUsageError;
}

// On failure out is left untouched. A leading 0 without x stays decimal, so "010" is 10.
bool ParseNumber(const std::string& s, uint64_t max, uint64_t& out) {
  if (s.empty()) return false;
  int base = 10;
  std::string digits = s;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    digits = s.substr(2);
  }
  if (digits.empty()) return false;
  // Checked by hand because strtoull would accept leading spaces and signs, and turn "-1" into a
  // huge number.
  for (char c : digits) {
    if (base == 10 ? !std::isdigit(static_cast<unsigned char>(c))
                   : !std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  // strtoull reports overflow only through errno and never clears it.
  errno = 0;
  unsigned long long v = std::strtoull(digits.c_str(), nullptr, base);
  if (errno == ERANGE || v > max) return false;
  out = v;
  return true;
}

}  // namespace zopdic
