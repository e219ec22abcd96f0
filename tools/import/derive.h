// derive.h -- tags derived from others by a modifier of the grammar (capitalised, with an
// article, in the plural, ...): the words with the modifier applied to their literal text,
// through the first or last reference, or every one, where the modifier reaches text
// that a reference gives.
#ifndef ZOPDIC_IMPORT_DERIVE_H
#define ZOPDIC_IMPORT_DERIVE_H

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "import/model.h"
#include "import/names.h"

namespace zopdic::grammar {

enum class Mod : uint8_t {
  kCapitalize,     // the first character upper-case
  kCapitalizeAll,  // every character after one that is no ASCII letter or digit
  kCapitalizeRest, // the same, but not the first character
  kA,              // "a " or "an " in front, by English rules
  kS,              // the plural, by English rules
  kEd,             // the past tense, by English rules
  kFirstS,         // the plural of the first word
  kReplace,        // every from replaced by to
  kDropSpace,      // without the space in front of the first word
  kCapitalizeWord, // the first letter after the leading space upper-case
};

struct Modifier {
  Mod mod = Mod::kCapitalize;
  std::string from, to;  // for kReplace
};

// The modifier that a grammar names (Tracery's names: capitalize, capitalizeAll, a, s,
// ed, firstS, replace with its two parameters). Returns false for any other name, or
// replace without two parameters.
bool ParseModifier(std::string_view name, const std::vector<std::string>& params, Modifier& out);

// The name of the modifier as a grammar writes it.
std::string ModifierName(const Modifier& m);

// Applies the modifier to literal text, as the grammar's tool applies it to a whole text.
std::string ApplyModifier(const Modifier& m, std::string_view text);

// The most modifiers that derivations apply over one tag: a tag whose words refer to a
// tag derived from itself would otherwise call for derivations without end.
constexpr uint32_t kLongestDerivation = 4;

// The derived tags of a dictionary, each made once.
// The most text that the derived tags of a grammar of size bytes may hold in all: twice
// the grammar, and at least 4 MiB. Each derived tag copies its base's words, and chains
// of them (.replace with an empty pattern puts its text before every character) would
// grow a word exponentially.
constexpr uint64_t kMostDerivedBytes = uint64_t{4} << 20;
constexpr uint64_t DerivedBound(uint64_t size) {
  return size > kMostDerivedBytes / 2 ? 2 * size : kMostDerivedBytes;
}

struct Derivations {
  std::map<uint32_t, uint32_t> chain;  // per derived tag: the modifiers applied over its base
  std::vector<std::pair<uint32_t, Modifier>> cycles;  // derivations refused: from, how
  std::vector<std::pair<uint32_t, Modifier>> kept_fixed;  // fixed tags left as they are,
                                                          // so that they keep one choice
  std::vector<uint64_t> deep_empty;  // words whose first part can be empty too deeply
  // Derivations not made, since their words would pass most_bytes: which, how.
  std::vector<std::pair<uint32_t, Modifier>> too_long;
  uint64_t derived_bytes = 0;  // the text of the derived tags' words so far
  uint64_t most_bytes = kMostDerivedBytes;  // how much they may hold: see DerivedBound
  std::map<std::tuple<uint32_t, uint8_t, std::string, std::string>, uint32_t> made;
  std::vector<std::tuple<uint32_t, uint32_t, Modifier>> pending;  // derived, from, how
};

// The tag that holds tag's words with m applied, made (with a free name from names)
// where it is not made yet; its words are filled by FillDerivations. A tag that is not
// declared is its own derivation, and so is a tag that kLongestDerivation modifiers made
// already (the refusal is kept in ds.cycles), and a fixed tag for the modifiers of
// polygen's spaces and capitals (kept in ds.kept_fixed): a derived fixed tag would make a
// choice of its own.
uint32_t Derive(Dictionary& d, TagNames& names, Derivations& ds, uint32_t tag, const Modifier& m);

// The word with m (a modifier of the first characters) applied to its first part, through
// the words of a tag that can give nothing there. Never fails.
Word FirstApplied(Dictionary& d, TagNames& names, Derivations& ds, Word w, const Modifier& m,
                  TagKind kind, int depth);

// Fills the words of every tag that Derive made, making the further derivations that
// they refer to; iterative, so a long chain of tags needs no deep stack. A derived tag
// whose words would pass ds.most_bytes gives its base's words unmodified (kept in
// ds.too_long).
void FillDerivations(Dictionary& d, TagNames& names, Derivations& ds);

}  // namespace zopdic::grammar

#endif  // ZOPDIC_IMPORT_DERIVE_H
