// names.h -- tag names for what a grammar names otherwise: each name given once, a
// grammar's own name kept where it is already a tag name.
#ifndef ZOPDIC_IMPORT_NAMES_H
#define ZOPDIC_IMPORT_NAMES_H

#include <string>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zopdic::grammar {

// The longest tag name the import gives: a longer one is cut, so that a reference always
// fits in a line piece.
constexpr size_t kLongestImportedName = 64;

struct TagNames {
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, uint64_t> next;  // per base: the number to try next
};

// Whether name is a tag name that the import keeps as it is: a run of ASCII letters,
// digits and underscores, not empty and not past kLongestImportedName.
bool KeepsName(std::string_view name);

// Takes name for a tag when it is free. Returns false when it was taken already.
bool TakeName(TagNames& names, const std::string& name);

// A free tag name made of wanted (each byte or UTF-8 character that no tag name holds
// becomes '_', a long name is cut, an empty one becomes "sym"), with "_2", "_3", ... after
// it where it is taken; the name is taken. Never fails.
std::string FreeName(TagNames& names, std::string_view wanted);

}  // namespace zopdic::grammar

#endif  // ZOPDIC_IMPORT_NAMES_H
