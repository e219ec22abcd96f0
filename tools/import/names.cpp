// names.cpp -- tag names for what a grammar names otherwise.
#include "import/names.h"

#include <cstdint>

namespace zopdic::grammar {
namespace {

// Turns the names a grammar uses into tag names and gives each out once. FreeName swaps unfit
// bytes for '_', cuts the result and claims it through TakeName, whose one set insertion both
// tests and reserves.
bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool KeepsName(std::string_view name) {
  if (name.empty() || name.size() > kLongestImportedName) return false;
  for (unsigned char c : name) {
    if (!IsNameByte(c)) return false;
  }
  return true;
}

bool TakeName(TagNames& names, const std::string& name) {
  return names.taken.insert(name).second;
}

std::string FreeName(TagNames& names, std::string_view wanted) {
  std::string base;
  // The cut leaves room for a suffix: 64 - 8 = 56 bytes, so "_" and up to seven digits still fit.
  for (size_t i = 0; i < wanted.size() && base.size() < kLongestImportedName - 8; ++i) {
    unsigned char c = static_cast<unsigned char>(wanted[i]);
    if (IsNameByte(c)) {
      base += static_cast<char>(c);
    } else {
      base += '_';
      while (c >= 0xC0 && i + 1 < wanted.size() &&
             (static_cast<unsigned char>(wanted[i + 1]) & 0xC0) == 0x80) {
        ++i;  // one '_' for a whole UTF-8 character
      }
    }
  }
  if (base.empty()) base = "sym";
  if (TakeName(names, base)) return base;
  // The counter stays on the number just given; the next clash finds it taken and moves on.
  uint64_t& n = names.next.try_emplace(base, 2).first->second;
  for (;; ++n) {
    std::string name = base + "_" + std::to_string(n);
    if (TakeName(names, name)) return name;
  }
}

}  // namespace zopdic::grammar
