// derive.cpp -- tags derived from others by a modifier of the grammar.
#include "import/derive.h"

#include <utility>

namespace zopdic::grammar {
namespace {

// Compares ASCII ranges directly, so the bytes of a longer UTF-8 character count as neither letter
// nor digit.
bool IsAlphaNum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsVowel(char c) {
  c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the UTF-8 character at text[i] (1 for a byte that begins none).
size_t CharLength(std::string_view text, size_t i) {
  // A byte below 0xC0 is ASCII or a continuation byte and counts as one. The result is at least 1
  // even for a cut or malformed sequence, such as 0xC3 as the last byte, so loops that step by it
  // always advance.
  unsigned char c = static_cast<unsigned char>(text[i]);
  size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (i + n > text.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// The character at text[i] (of n bytes) upper-case: ASCII and the letters of Latin-1.
std::string UpperChar(std::string_view text, size_t i, size_t n) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (n == 1) return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  if (n == 2 && c == 0xC3) {
    unsigned char c2 = static_cast<unsigned char>(text[i + 1]);
    // In UTF-8 these capitals lie 0x20 below their small letters: é is C3 A9 and É is C3 89. The
    // byte length stays the same, which lets SetText keep the position of each byte.
    if (c2 >= 0xA0 && c2 <= 0xBE && c2 != 0xB7) {  // à-þ but ÷
      return std::string{static_cast<char>(0xC3), static_cast<char>(c2 - 0x20)};
    }
  }
  return std::string(text.substr(i, n));
}

// With all false, the first character alone is raised and cap_next has no effect. With all true,
// cap_next says whether the text starts a word, so a caller can carry that state over from the
// piece before.
std::string Capitalize(std::string_view s, bool all, bool cap_next) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLength(s, i);
    bool alnum = n == 1 && IsAlphaNum(static_cast<unsigned char>(s[i]));
    if (!all) {
      out += i == 0 ? UpperChar(s, i, n) : std::string(s.substr(i, n));
    } else if (!alnum) {
      // Whatever is not an ASCII letter or digit, longer UTF-8 characters included, is copied
      // unchanged and makes the next letter a capital.
      out += s.substr(i, n);
      cap_next = true;
    } else {
      out += cap_next ? UpperChar(s, i, n) : std::string(s.substr(i, n));
      cap_next = false;
    }
    i += n;
  }
  return out;
}

// Chooses the ending by the last two bytes: "box" gives "boxes", "city" gives "cities" and "day"
// gives "days". For a lone "y" before is '\0', which is no vowel, so it gives "ies"; empty text
// gives "s".
std::string Plural(std::string_view s) {
  std::string out(s);
  char last = s.empty() ? '\0' : s.back();
  char before = s.size() >= 2 ? s[s.size() - 2] : '\0';
  switch (last) {
    case 's': case 'h': case 'x': return out + "es";
    case 'y':
      if (!IsVowel(before)) return out.substr(0, out.size() - 1) + "ies";
      return out + "s";
    default: return out + "s";
  }
}

std::string Past(std::string_view s) {
  std::string out(s);
  char last = s.empty() ? '\0' : s.back();
  char before = s.size() >= 2 ? s[s.size() - 2] : '\0';
  switch (last) {
    case 's': case 'h': case 'x': return out + "ed";
    case 'e': return out + "d";
    case 'y':
      if (!IsVowel(before)) return out.substr(0, out.size() - 1) + "ied";
      return out + "d";
    default: return out + "ed";
  }
}

std::string Article(std::string_view s) {
  if (!s.empty()) {
    // Looks at the third letter to tell a "u" that takes "a": "unicorn" has an i there and gives
    // "a unicorn", while "umbrella" goes on to the vowel test and gives "an umbrella".
    if (Lower(s[0]) == 'u' && s.size() > 2 && Lower(s[2]) == 'i') return "a " + std::string(s);
    if (IsVowel(s[0])) return "an " + std::string(s);
  }
  return "a " + std::string(s);
}

// Matches are taken from left to right without overlap, and replaced text is not searched again:
// "aaa" with "aa" to "b" gives "ba". With an empty pattern and "-", "ab" gives "-a-b-".
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) {  // an empty pattern matches before every character and at the end
    for (size_t i = 0; i < s.size();) {
      size_t n = CharLength(s, i);
      out += to;
      out += s.substr(i, n);
      i += n;
    }
    return out + std::string(to);
  }
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

// How long ReplaceAll(s, from, to) is, without making it.
uint64_t ReplacedSize(std::string_view s, std::string_view from, std::string_view to) {
  // The scan must step exactly as ReplaceAll does, or the size bound in FillDerivations would be
  // checked against a wrong length. For "ab", an empty pattern and "-" there are 3 matches, so 2 -
  // 0 + 3 = 5 bytes.
  uint64_t matches = 0;
  if (from.empty()) {
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) ++matches;
    ++matches;  // at the end too
  } else {
    for (size_t i = 0; i < s.size();) {
      if (s.compare(i, from.size(), from) == 0) {
        ++matches;
        i += from.size();
      } else {
        ++i;
      }
    }
  }
  return s.size() - (from.empty() ? 0 : matches * from.size()) + matches * to.size();
}

const char* Suffix(Mod m) {
  switch (m) {
    case Mod::kCapitalize: return "_Cap";
    case Mod::kCapitalizeAll: return "_CapAll";
    case Mod::kCapitalizeRest: return "_CapRest";
    case Mod::kA: return "_A";
    case Mod::kS: return "_S";
    case Mod::kEd: return "_Ed";
    case Mod::kFirstS: return "_FirstS";
    case Mod::kReplace: return "_Rep";
    case Mod::kDropSpace: return "_Glued";
    case Mod::kCapitalizeWord: return "_Cap";
  }
  return "_Mod";
}

// Literal text in place of a piece's: each byte keeps its place where the text kept its
// length or lost its first byte, and takes the place of the first otherwise.
void SetText(Piece& p, std::string text) {
  // A dropped first byte, as when " cat" becomes "cat", removes just its own position. When "cat"
  // becomes "cats", all four bytes get the position of the c. The old text is needed for these
  // tests, so it is replaced last.
  if (text.size() + 1 == p.text.size() && p.text.compare(1, std::string::npos, text) == 0) {
    p.at.erase(p.at.begin());
  } else if (text.size() != p.text.size()) {
    const uint32_t at = p.at.empty() ? UINT32_MAX : p.at.front();
    p.at.assign(text.size(), at);
  }
  p.text = std::move(text);
}

// The most tags that FirstApplied makes for one word, one inside the other.
constexpr int kDeepestEmptyStart = 4;

bool HasEmptyWord(const Tag& t) {
  for (const Word& w : t.words) {
    if (w.pieces.empty()) return true;
  }
  return false;
}

}  // namespace

// The word with m applied to its first part. Where that part is a reference to a tag with
// an empty word, the modifier reaches what follows when that word is chosen: the word
// becomes a reference to a tag of one word for each word of that tag followed by the
// rest, so that every choice keeps its chance.
Word FirstApplied(Dictionary& d, TagNames& names, Derivations& ds, Word w, const Modifier& m,
                  TagKind kind, int depth) {
  std::vector<Piece>& ps = w.pieces;
  // An empty word can still gain text: kA turns it into "a ", while kCapitalize leaves it without
  // pieces.
  if (ps.empty()) {
    std::string empty = ApplyModifier(m, "");
    if (!empty.empty()) AppendText(w, empty, w.at);
    return w;
  }
  if (!ps.front().is_ref) {
    SetText(ps.front(), ApplyModifier(m, ps.front().text));
    return w;
  }
  const uint32_t t = ps.front().tag;
  // In these cases it is enough to point the reference at the derived tag; the rest of the word
  // stays as it is.
  if (!HasEmptyWord(d.tags[t]) || d.tags[t].kind == TagKind::kFixed || !d.tags[t].declared) {
    ps.front().tag = Derive(d, names, ds, t, m);
    return w;
  }
  // A tag with an empty word and a word that begins with a reference to itself would recurse
  // without end. At the limit the place is recorded and the reference is derived plainly, so text
  // after an empty choice stays unmodified.
  if (depth >= kDeepestEmptyStart) {
    ds.deep_empty.push_back(w.at);
    ps.front().tag = Derive(d, names, ds, t, m);
    return w;
  }
  Tag then;
  then.name = FreeName(names, d.tags[t].name + "_Then");
  then.kind = kind;
  then.at = d.tags[t].at;
  then.from_grammar = false;
  // The slot is taken before the recursion, which may add further tags; the words are stored by
  // this index once they are complete.
  const uint32_t index = static_cast<uint32_t>(d.tags.size());
  d.tags.push_back(std::move(then));
  // A copy, because the recursive calls can grow d.tags and move its elements.
  const std::vector<Word> choices = d.tags[t].words;
  std::vector<Word> words;
  // Take a reference to a tag with the words "" and "big ", followed by "dog". Under kA the joined
  // words are "dog" and "big dog", which become "a dog" and "a big dog".
  for (const Word& c : choices) {
    Word joined = c;
    joined.at = w.at;
    bool glue_text = !joined.pieces.empty() && !joined.pieces.back().is_ref;
    for (size_t k = 1; k < ps.size(); ++k) {
      if (glue_text && !ps[k].is_ref) {  // literal text runs on in one piece
        joined.pieces.back().text += ps[k].text;
        joined.pieces.back().at.insert(joined.pieces.back().at.end(), ps[k].at.begin(), ps[k].at.end());
      } else {
        joined.pieces.push_back(ps[k]);
      }
      // Only the seam between the choice and the first piece of the rest can need joining; later
      // pieces are copied as they were divided.
      glue_text = false;
    }
    words.push_back(FirstApplied(d, names, ds, std::move(joined), m, kind, depth + 1));
  }
  d.tags[index].words = std::move(words);
  // The rest of the word now lives inside the joined words, so the result holds the single
  // reference and nothing after it.
  Word out;
  out.at = w.at;
  AppendRef(out, index, w.at);
  return out;
}

// Only replace looks at params, and it needs exactly two. On a false return for a wrong count, out
// has already been overwritten. The modifiers without a row here cannot be asked for by name.
bool ParseModifier(std::string_view name, const std::vector<std::string>& params, Modifier& out) {
  struct Row {
    const char* name;
    Mod mod;
  };
  static constexpr Row kRows[] = {
      {"capitalize", Mod::kCapitalize}, {"capitalizeAll", Mod::kCapitalizeAll},
      {"a", Mod::kA}, {"s", Mod::kS}, {"ed", Mod::kEd}, {"firstS", Mod::kFirstS},
      {"replace", Mod::kReplace},
  };
  for (const Row& r : kRows) {
    if (name != r.name) continue;
    out = Modifier{r.mod, "", ""};
    if (r.mod == Mod::kReplace) {
      if (params.size() != 2) return false;
      out.from = params[0];
      out.to = params[1];
    }
    return true;
  }
  return false;
}

std::string ModifierName(const Modifier& m) {
  switch (m.mod) {
    case Mod::kCapitalize: return "capitalize";
    // kCapitalizeRest is what FillDerivations makes of capitalizeAll inside a word, so both go by
    // the same name.
    case Mod::kCapitalizeAll: case Mod::kCapitalizeRest: return "capitalizeAll";
    case Mod::kA: return "a";
    case Mod::kS: return "s";
    case Mod::kEd: return "ed";
    case Mod::kFirstS: return "firstS";
    case Mod::kReplace: return "replace(" + m.from + "," + m.to + ")";
    case Mod::kDropSpace: return "^";
    case Mod::kCapitalizeWord: return "\\";
  }
  return "";
}

std::string ApplyModifier(const Modifier& m, std::string_view text) {
  switch (m.mod) {
    case Mod::kCapitalize: return Capitalize(text, false, true);
    case Mod::kCapitalizeAll: return Capitalize(text, true, true);
    case Mod::kCapitalizeRest: return Capitalize(text, true, false);
    case Mod::kA: return Article(text);
    case Mod::kS: return Plural(text);
    case Mod::kEd: return Past(text);
    // The plural goes on the part before the first space: "box of tea" gives "boxes of tea". Text
    // without a space gets one at the end, so "cat" gives "cats ".
    case Mod::kFirstS: {
      size_t space = text.find(' ');
      if (space == std::string_view::npos) return Plural(text) + " ";
      return Plural(text.substr(0, space)) + std::string(text.substr(space));
    }
    case Mod::kReplace: return ReplaceAll(text, m.from, m.to);
    case Mod::kDropSpace: return std::string(text.substr(!text.empty() && text[0] == ' ' ? 1 : 0));
    case Mod::kCapitalizeWord: {
      // One leading space is set aside so that the letter after it is raised: " cat" gives " Cat".
      size_t lead = !text.empty() && text[0] == ' ' ? 1 : 0;
      return std::string(text.substr(0, lead)) + Capitalize(text.substr(lead), false, true);
    }
  }
  return std::string(text);
}

// Returns the index to refer to, which is tag itself where no derived tag is made. A new tag has
// no words until FillDerivations reaches it. The call may grow d.tags, so references into it must
// not be held across it.
uint32_t Derive(Dictionary& d, TagNames& names, Derivations& ds, uint32_t tag, const Modifier& m) {
  if (!d.tags[tag].declared) return tag;
  if (d.tags[tag].kind == TagKind::kFixed &&
      (m.mod == Mod::kDropSpace || m.mod == Mod::kCapitalizeWord)) {
    ds.kept_fixed.emplace_back(tag, m);
    return tag;
  }
  // One tag is made per base and modifier, parameters included. This also closes loops: a tag that
  // refers to itself gets a derived tag that refers to its own derived form.
  auto key = std::make_tuple(tag, static_cast<uint8_t>(m.mod), m.from, m.to);
  auto found = ds.made.find(key);
  if (found != ds.made.end()) return found->second;
  auto chain = ds.chain.find(tag);
  const uint32_t length = chain == ds.chain.end() ? 1 : chain->second + 1;
  // Looking up made does not stop a tag whose word ends in a reference to its own plural: each
  // plural asks for the plural of a plural, a new key every time. The length of the chain ends
  // that, and the reference keeps its unmodified tag.
  if (length > kLongestDerivation) {
    ds.cycles.emplace_back(tag, m);
    return tag;
  }
  Tag derived;
  derived.name = FreeName(names, d.tags[tag].name + Suffix(m.mod));
  derived.kind = d.tags[tag].kind;
  derived.at = d.tags[tag].at;
  derived.from_grammar = false;
  uint32_t index = static_cast<uint32_t>(d.tags.size());
  d.tags.push_back(std::move(derived));
  // Registered while still without words, so that a request for the same tag during filling finds
  // it instead of making another.
  ds.made.emplace(key, index);
  ds.chain.emplace(index, length);
  ds.pending.emplace_back(index, tag, m);
  return index;
}

void FillDerivations(Dictionary& d, TagNames& names, Derivations& ds) {
  // In the order they were made: a tag derived from a derived tag comes after it.
  for (size_t next = 0; next < ds.pending.size(); ++next) {
    // Copied out of the queue, since Derive can append to pending and move its entries while this
    // one is in use.
    auto [index, from, m] = ds.pending[next];
    uint64_t bytes = 0;
    for (const Word& w : d.tags[from].words) {
      for (const Piece& p : w.pieces) bytes += p.text.size();
    }
    // Written as a difference so that no sum can overflow. Both places here that add to
    // derived_bytes check the room first, so it does not pass most_bytes.
    if (bytes > ds.most_bytes - ds.derived_bytes) {
      // Past the bound the derived tag gives its base's words as they are, the modifier
      // dropped.
      Piece base;
      base.is_ref = true;
      base.tag = from;
      base.ref_at = d.tags[from].at;
      d.tags[index].words = {Word{{base}, d.tags[from].at}};
      ds.too_long.emplace_back(index, m);
      continue;
    }
    ds.derived_bytes += bytes;
    std::vector<Word> words = d.tags[from].words;  // a copy: Derive may grow d.tags
    for (Word& w : words) {
      std::vector<Piece>& ps = w.pieces;
      auto derive_ref = [&](Piece& p, const Modifier& how) {
        p.tag = Derive(d, names, ds, p.tag, how);
      };
      switch (m.mod) {
        case Mod::kCapitalize: case Mod::kA: case Mod::kFirstS: case Mod::kDropSpace:
        case Mod::kCapitalizeWord:
          // Any tags made on the way for empty words take the kind of the derived tag.
          w = FirstApplied(d, names, ds, std::move(w), m, d.tags[index].kind, 0);
          break;
        // These endings belong to the last piece, so the pieces before it stay untouched. An empty
        // word becomes "s" or "ed".
        case Mod::kS: case Mod::kEd: {
          if (ps.empty()) {
            AppendText(w, ApplyModifier(m, ""), w.at);
          } else if (ps.back().is_ref) {
            derive_ref(ps.back(), m);
          } else {
            SetText(ps.back(), ApplyModifier(m, ps.back().text));
          }
          break;
        }
        case Mod::kCapitalizeAll: case Mod::kCapitalizeRest: {
          // Carries the word state from piece to piece. In "x" followed by a reference that gives
          // "ray", the reference is derived with kCapitalizeRest, so the result is "Xray" and not
          // "XRay".
          bool cap_next = m.mod == Mod::kCapitalizeAll;
          for (Piece& p : ps) {
            if (p.is_ref) {
              derive_ref(p, Modifier{cap_next ? Mod::kCapitalizeAll : Mod::kCapitalizeRest, "", ""});
              cap_next = false;  // what a reference gives mostly ends in a letter
              continue;
            }
            std::string text = Capitalize(p.text, true, cap_next);
            // An empty piece leaves the state as it was. Otherwise it follows the last byte: after
            // "old " the next piece starts a word.
            if (!p.text.empty()) {
              cap_next = !IsAlphaNum(static_cast<unsigned char>(p.text.back()));
            }
            SetText(p, std::move(text));
          }
          break;
        }
        case Mod::kReplace: {
          // Each piece is searched alone, so a match that would span two pieces is not found.
          for (Piece& p : ps) {
            if (p.is_ref) {
              derive_ref(p, m);
            } else if (uint64_t size = ReplacedSize(p.text, m.from, m.to);
                       size <= p.text.size() || size - p.text.size() <= ds.most_bytes - ds.derived_bytes) {
              // The original bytes were counted when the tag was begun, so growth alone is added:
              // a piece going from 10 to 14 bytes adds 4.
              if (size > p.text.size()) ds.derived_bytes += size - p.text.size();
              SetText(p, ReplaceAll(p.text, m.from, m.to));
            } else if (ds.too_long.empty() || ds.too_long.back().first != index) {
              // The piece keeps its text. Entries for one tag follow each other, so comparing with
              // the last one is enough to list the tag once.
              ds.too_long.emplace_back(index, m);
            }
          }
          break;
        }
      }
    }
    d.tags[index].words = std::move(words);
  }
  // The entries in made stay, so a later Derive call still finds the tags filled here.
  ds.pending.clear();
}

}  // namespace zopdic::grammar
