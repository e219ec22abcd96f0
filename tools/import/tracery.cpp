// tracery.cpp -- a Tracery grammar read into tags and words. nlohmann/json checks the
// JSON and tells its structure (its SAX parser is iterative, so deep nesting needs no
// deep stack); the strings are decoded here, each byte placed in the file.
#include "import/tracery.h"

#include <cstddef>
#include <exception>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import/derive.h"
#include "import/messages.h"
#include "import/names.h"
#include "problem.h"

namespace zopdic::grammar {
namespace {

namespace msg = import_messages;

// Brackets nested deeper than this in a rule are kept as literal text.
constexpr int kDeepestNesting = 32;

// A JSON string's text and the file offset of each of its bytes.
struct Located {
  // Decoded text: the escapes of the JSON are already resolved, so its length can differ from that
  // of the string in the file.
  std::string text;
  // Runs parallel to text, one entry for a byte. Code that adds to or cuts text must do the same
  // here, or notes point to the wrong place.
  BytePlaces at;
  uint64_t start = 0;  // of its opening quote
};

// Gives 0 to 15, or -1 for a byte that is no hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads four hex digits from i, the highest first: "00e9" gives 0xE9. A missing or wrong digit
// makes the whole result U+FFFD, so the caller gets a usable code point in any case.
uint32_t Hex4(std::string_view s, size_t i) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) {
    int h = i + k < s.size() ? HexValue(s[i + k]) : -1;
    if (h < 0) return 0xFFFD;
    v = v * 16 + static_cast<uint32_t>(h);
  }
  return v;
}

// Appends cp as UTF-8, one to four bytes by its range: 0xE9 is below 0x800 and becomes 0xC3 0xA9.
void AppendCodePoint(Located& out, uint32_t cp, uint64_t at) {
  size_t before = out.text.size();
  if (cp < 0x80) {
    out.text += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out.text += static_cast<char>(0xC0 | (cp >> 6));
    out.text += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out.text += static_cast<char>(0xE0 | (cp >> 12));
    out.text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.text += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out.text += static_cast<char>(0xF0 | (cp >> 18));
    out.text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out.text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.text += static_cast<char>(0x80 | (cp & 0x3F));
  }
  // The bytes just added share one place, that of the escape they came from; counting them by the
  // growth of text keeps both lists of equal length.
  out.at.insert(out.at.end(), out.text.size() - before, Kept(at));
}

// Every string of a JSON text that the JSON library has accepted, in order, decoded.
std::vector<Located> Strings(std::string_view s) {
  std::vector<Located> strings;
  for (size_t i = 0; i < s.size(); ++i) {
    // In accepted JSON a quote outside a string can only open one, so no other syntax has to be
    // understood here. Strings come out in file order, keys included, which is the numbering that
    // Structure counts by.
    if (s[i] != '"') continue;
    Located l;
    l.start = i;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] != '\\' || i + 1 >= s.size()) {
        l.text += s[i];
        l.at.push_back(Kept(i));
        continue;
      }
      // The place of the backslash, taken before i moves on, stands for the whole escape.
      const uint64_t at = i;
      char e = s[++i];
      switch (e) {
        case 'b': AppendCodePoint(l, 8, at); break;
        case 'f': AppendCodePoint(l, 12, at); break;
        case 'n': AppendCodePoint(l, 10, at); break;
        case 'r': AppendCodePoint(l, 13, at); break;
        case 't': AppendCodePoint(l, 9, at); break;
        case 'u': {
          // i is on the 'u' here. Adding 4 leaves it on the last digit, and the loop's own ++i
          // then steps past the escape.
          uint32_t cp = Hex4(s, i + 1);
          i += 4;
          if (cp >= 0xD800 && cp < 0xDC00 && i + 2 < s.size() && s[i + 1] == '\\' &&
              s[i + 2] == 'u') {
            uint32_t low = Hex4(s, i + 3);
            if (low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
              i += 6;
            }
          }
          AppendCodePoint(l, cp, at);
          break;
        }
        // The escapes left over, for the quote, the backslash and the slash, stand for the
        // character itself.
        default: AppendCodePoint(l, static_cast<unsigned char>(e), at); break;
      }
    }
    strings.push_back(std::move(l));
  }
  return strings;
}

// The structure of the grammar: each key of the top object, with the indexes (into
// Strings) of its rules, or bad when its value is no rule or list of rules.
struct RawSymbol {
  // Index of the key in the list that Strings returns, as are the numbers in rules.
  size_t key = 0;
  std::vector<size_t> rules;
  bool bad = false;
};

using Json = nlohmann::json;

// Receives the parser's events and keeps only indexes and nesting, no text. Depth 1 is the inside
// of the top object, where a string is a symbol's single rule; depth 2 is the inside of a rule
// list. For {"a":["x","y"]} key a is string 0 and its rules are 1 and 2.
struct Structure : nlohmann::json_sax<Json> {
  std::vector<RawSymbol> symbols;
  // Must rise for strings at any depth, even ignored ones: the indexes are later used on the
  // result of Strings, which holds them all.
  size_t strings = 0;  // strings seen, keys included
  int depth = 0;       // of arrays and objects open
  bool top_is_object = false;
  bool failed = false;
  size_t error_at = 0;
  std::string error;

  void Value() {  // a value that is no string
    // At depth 0 the value is the whole JSON text and there is no symbol to mark; ReadTracery then
    // rejects it through top_is_object.
    if (depth == 0) return;
    if (depth >= 1 && !symbols.empty()) symbols.back().bad = true;
  }
  bool null() override { Value(); return true; }
  bool boolean(bool) override { Value(); return true; }
  bool number_integer(number_integer_t) override { Value(); return true; }
  bool number_unsigned(number_unsigned_t) override { Value(); return true; }
  bool number_float(number_float_t, const string_t&) override { Value(); return true; }
  bool binary(binary_t&) override { Value(); return true; }
  bool string(string_t&) override {
    size_t index = strings++;
    if (depth == 1 || depth == 2) {
      // symbols is empty when the top value is an array; its strings are counted but belong to no
      // symbol.
      if (!symbols.empty()) symbols.back().rules.push_back(index);
    }
    return true;
  }
  bool key(string_t&) override {
    size_t index = strings++;
    // A key deeper down is part of an object that start_object has already marked as bad, so it
    // opens no symbol.
    if (depth == 1) symbols.push_back(RawSymbol{index, {}, false});
    return true;
  }
  bool start_object(std::size_t) override {
    if (depth == 0) top_is_object = true;
    // An object given as a symbol's value, or inside its rule list, spoils the symbol. The test
    // precedes ++depth so that the top object itself is not taken for such a value.
    if (depth >= 1) Value();
    ++depth;
    return true;
  }
  bool end_object() override { --depth; return true; }
  bool start_array(std::size_t) override {
    // An array at depth 1 is the rule list itself; one at depth 2 or more is a list inside a list
    // and marks the symbol as bad.
    if (depth >= 2) Value();
    ++depth;
    return true;
  }
  bool end_array() override { --depth; return true; }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    failed = true;
    error_at = position;
    error = ex.what();
    // Returning false stops the parser; ReadTracery learns of the failure from failed, not from
    // the parser's result.
    return false;
  }
};

// The JSON library's message without its "[json.exception...] " and place.
std::string JsonReason(std::string what) {
  if (size_t close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos) {
    what.erase(0, close + 2);
  }
  if (size_t colon = what.find(": "); what.rfind("parse error at", 0) == 0 && colon != std::string::npos) {
    what.erase(0, colon + 2);
  }
  return what;
}

void LineColumn(std::string_view s, uint64_t offset, uint64_t& line, uint64_t& column) {
  line = 1;
  column = 1;
  for (uint64_t i = 0; i < offset && i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
}

// Part of a located text.
Located Slice(const Located& l, size_t begin, size_t end) {
  Located out;
  out.text = l.text.substr(begin, end - begin);
  out.at.assign(l.at.begin() + static_cast<ptrdiff_t>(begin), l.at.begin() + static_cast<ptrdiff_t>(end));
  // An empty part at the very end has no byte of its own to give a place, so the start of the
  // whole text serves.
  out.start = begin < l.at.size() ? PlaceOf(l.at[begin]) : l.start;
  return out;
}

// Splits text at each sep that stands outside #...#, [...] and (...), and outside escapes.
std::vector<std::pair<size_t, size_t>> SplitTop(const std::string& s, char sep, size_t begin,
                                                size_t end) {
  // The parts are half-open index ranges into s, not copies, so that a caller can still find the
  // file places of their bytes. "a,(b,c),d" split at ',' gives 0-1, 2-7 and 8-9. There is at least
  // one part, and an empty one wherever two separators touch.
  std::vector<std::pair<size_t, size_t>> parts;
  int depth = 0;
  bool in_tag = false;
  size_t start = begin;
  for (size_t i = begin; i < end; ++i) {
    char c = s[i];
    if (c == '\\') {
      // Steps over the escaped character too, so an escaped separator, bracket or # has no effect.
      ++i;
      continue;
    }
    if (c == '[' || c == '(') ++depth;
    // A closing bracket without an opening one is ignored; a negative depth would stop all later
    // splitting.
    if ((c == ']' || c == ')') && depth > 0) --depth;
    // A # inside brackets belongs to a tag nested there and must not toggle the outer state.
    if (c == '#' && depth == 0 && sep != '#') in_tag = !in_tag;
    if (c == sep && depth == 0 && !in_tag) {
      parts.emplace_back(start, i);
      start = i + 1;
    }
  }
  parts.emplace_back(start, end);
  return parts;
}

// A reference whose modifiers are applied once every tag's kind is known.
struct PendingMods {
  // Indexes rather than pointers, because the lists of tags, words and pieces still grow, and may
  // move, after the entry is made.
  uint32_t tag, word;
  size_t piece;
  std::vector<std::pair<std::string, std::vector<std::string>>> mods;
  uint64_t at;
};

struct SavedChoice {
  std::string key;
  uint64_t at;
  std::vector<Word> values;
  // Whether the action stands in a rule of the start symbol itself. An action nested in another
  // action's value has false here, since Rule is called with false for values.
  bool in_start;
};

struct Reader {
  Dictionary& d;
  const ReadOptions& options;
  TagNames names;
  // The start symbol is entered under the key "\x01start" instead of its own name; registering and
  // looking up must both use that key.
  std::unordered_map<std::string, uint32_t> by_name;  // a grammar name's tag
  std::vector<PendingMods> pending;
  std::vector<SavedChoice> saved;
  std::string start;

  // The tag of a grammar name: a symbol's, or one made undeclared for a name it refers to.
  uint32_t TagOf(const std::string& name) {
    auto found = by_name.find(name);
    if (found != by_name.end()) return found->second;
    grammar::Tag t;
    t.name = FreeName(names, name);
    // Undeclared until a saved choice gives it words; ReadTracery sets declared then.
    t.declared = false;
    t.from_grammar = false;
    uint32_t index = static_cast<uint32_t>(d.tags.size());
    d.tags.push_back(std::move(t));
    by_name.emplace(name, index);
    return index;
  }

  // Reads a rule's text into w; where is the tag and word that w becomes (for modifiers).
  void Rule(const Located& r, Word& w, bool in_start, uint32_t tag, uint32_t word, int depth) {
    const std::string& s = r.text;
    size_t i = 0;
    std::string text;
    BytePlaces text_at;
    // Moves the collected text into w, joining it to a text piece at the end of w or opening a new
    // one after a reference, so two text pieces never stand side by side.
    auto flush = [&] {
      if (text.empty()) return;
      if (w.pieces.empty() || w.pieces.back().is_ref) w.pieces.push_back(Piece{});
      w.pieces.back().text += text;
      w.pieces.back().at.insert(w.pieces.back().at.end(), text_at.begin(), text_at.end());
      text.clear();
      text_at.clear();
    };
    auto literal = [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) {
        text += s[k];
        text_at.push_back(r.at[k]);
      }
    };
    while (i < s.size()) {
      char c = s[i];
      if (c == '\\') {
        // The backslash is dropped and the byte after it kept as text, so \# gives a plain #. A
        // backslash at the end of the rule disappears.
        if (i + 1 < s.size()) literal(i + 1, i + 2);
        i += 2;
        continue;
      }
      if (c != '#' && c != '[') {
        literal(i, i + 1);
        ++i;
        continue;
      }
      // A tag #...# or an action [...]: find where it closes.
      size_t j = i + 1;
      // An action counts its own opening bracket and closes when nest returns to 0. A tag starts
      // at 0 and closes at a # outside brackets: in "#[x:#y#]z#" the two inner # are passed over
      // and the last one closes.
      int nest = c == '[' ? 1 : 0;
      bool closed = false;
      for (; j < s.size(); ++j) {
        char e = s[j];
        if (e == '\\') {
          ++j;
          continue;
        }
        if (e == '[') ++nest;
        if (e == ']') {
          --nest;
          if (c == '[' && nest == 0) {
            closed = true;
            break;
          }
        }
        if (e == '#' && c == '#' && nest == 0) {
          closed = true;
          break;
        }
      }
      if (!closed || depth >= kDeepestNesting) {
        AddNote(d, ProblemKind::kImportApproximated, PlaceOf(r.at[i]),
                closed ? msg::kTooDeep : msg::kUnclosed, {std::string(1, c)});
        // Delimiters are kept in the text too. A section nested too deep is copied up to its end
        // and reading goes on behind it; an unclosed one takes the rest of the rule with it.
        literal(i, closed ? j + 1 : s.size());
        i = closed ? j + 1 : s.size();
        continue;
      }
      // Text before the section has to be in w first: TagSection appends a reference and notes its
      // piece index, so late text would land after the reference.
      flush();
      if (c == '[') {
        Action(r, i + 1, j, in_start, depth + 1);
      } else {
        TagSection(r, i + 1, j, w, in_start, tag, word, depth + 1);
      }
      i = j + 1;
    }
    flush();
  }

  // The action [key:value,...] between begin and end.
  void Action(const Located& r, size_t begin, size_t end, bool in_start, int depth) {
    const std::string& s = r.text;
    // begin - 1 is the opening bracket, which the note should point to.
    const uint64_t at = PlaceOf(r.at[begin - 1]);
    size_t colon = std::string::npos;
    for (size_t k = begin; k < end; ++k) {
      if (s[k] == '\\') {
        ++k;
        continue;
      }
      // A colon counts as the key's end only before the first tag or nested bracket. In "[#f:x#]"
      // the # comes first, so the action has no key and is dropped with a note.
      if (s[k] == '#' || s[k] == '[') break;
      if (s[k] == ':') {
        colon = k;
        break;
      }
    }
    std::string whole = s.substr(begin, end - begin);
    if (colon == std::string::npos) {
      AddNote(d, ProblemKind::kImportDropped, at, msg::kFunctionAction, {whole});
      return;
    }
    std::string key = s.substr(begin, colon - begin);
    if (s.compare(colon + 1, end - colon - 1, "POP") == 0) {
      AddNote(d, ProblemKind::kImportDropped, at, msg::kPop, {key});
      return;
    }
    SavedChoice choice{key, at, {}, in_start};
    // A value may itself hold tags and actions, so each part goes back through Rule. The depth
    // handed down is one more than the caller's, which bounds this recursion by kDeepestNesting.
    for (auto [from, to] : SplitTop(s, ',', colon + 1, end)) {
      Word value;
      value.at = from < r.at.size() ? PlaceOf(r.at[from]) : at;
      Located part = Slice(r, from, to);
      // A value's modifiers are applied where the choice's tag is made.
      Rule(part, value, false, UINT32_MAX, 0, depth);
      choice.values.push_back(std::move(value));
    }
    TagOf(key);  // its name, before the names made later
    // Only stored for now: which tag the choice becomes depends on all choices of the same key, so
    // ReadTracery settles them after the last rule.
    saved.push_back(std::move(choice));
  }

  // The tag #[actions]symbol.mod...# between begin and end, appended to w.
  void TagSection(const Located& r, size_t begin, size_t end, Word& w, bool in_start,
                  uint32_t tag, uint32_t word, int depth) {
    const std::string& s = r.text;
    const uint64_t at = PlaceOf(r.at[begin - 1]);
    size_t k = begin;
    // Leading actions are taken off one by one, leaving the symbol and its modifiers: "#[a:b]c.s#"
    // is read as the action a:b, the symbol c and the modifier s.
    while (k < end && s[k] == '[') {
      size_t j = k + 1;
      int nest = 1;
      for (; j < end; ++j) {
        if (s[j] == '\\') {
          ++j;
          continue;
        }
        if (s[j] == '[') ++nest;
        if (s[j] == ']' && --nest == 0) break;
      }
      if (j >= end) break;
      Action(r, k + 1, j, in_start, depth);
      k = j + 1;
    }
    auto parts = SplitTop(s, '.', k, end);
    std::string symbol = s.substr(parts[0].first, parts[0].second - parts[0].first);
    if (symbol.empty() && parts.size() == 1) return;  // actions alone
    // The size of w.pieces before AppendRef is the index that the new reference will have.
    PendingMods p{tag, word, w.pieces.size(), {}, at};
    for (size_t m = 1; m < parts.size(); ++m) {
      std::string mod = s.substr(parts[m].first, parts[m].second - parts[m].first);
      std::vector<std::string> params;
      if (size_t open = mod.find('('); open != std::string::npos) {
        // "replace(a,b)" gives the name replace and the parameters a and b. The last parenthesis
        // closes the list, so parameters may contain pairs of their own; without one, the list
        // runs to the end.
        size_t close = mod.rfind(')');
        if (close == std::string::npos || close < open) close = mod.size();
        for (auto [a, b] : SplitTop(mod, ',', open + 1, close)) params.push_back(mod.substr(a, b - a));
        // Cut only after the parameters have been copied out of mod.
        mod.erase(open);
      }
      p.mods.emplace_back(mod, std::move(params));
    }
    AppendRef(w, TagOf(symbol == start ? std::string("\x01start") : symbol), at);
    // UINT32_MAX marks a value of a saved choice, which has no tag and word index yet that an
    // entry could name.
    if (!p.mods.empty() && tag != UINT32_MAX) pending.push_back(std::move(p));
  }
};


// Tells whether a text of the tag is partly made by other tags; a replacement then gets a note,
// since it may not see across the borders between pieces.
bool HoldsReferences(const grammar::Tag& t) {
  for (const Word& w : t.words) {
    for (const Piece& p : w.pieces) {
      if (p.is_ref) return true;
    }
  }
  return false;
}

}  // namespace

// Looks no further than the first byte that counts, so broken JSON can pass here; ReadTracery is
// what reports it.
bool LooksLikeTracery(std::string_view bytes) {
  size_t i = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return i < bytes.size() && bytes[i] == '{';
}

// Works in passes whose order matters: structure and strings, tag names, empty tags, rules, saved
// choices, modifiers, and last a Main if there is no start symbol. d must come in without tags,
// because the last pass takes tags 0 to d.symbols - 1 for the grammar's symbols. Notes may already
// be in d when false is returned.
bool ReadTracery(std::string_view bytes, const ReadOptions& options, Dictionary& d,
                 std::string& error) {
  Structure st;
  try {
    Json::sax_parse(bytes.begin(), bytes.end(), &st);
  } catch (const std::exception& e) {
    st.failed = true;
    st.error = e.what();
  }
  if (st.failed) {
    uint64_t line, column;
    // The parser's position counts bytes from 1 while LineColumn takes an offset from 0; 0 itself
    // stays as it is.
    LineColumn(bytes, st.error_at > 0 ? st.error_at - 1 : 0, line, column);
    error = FormatMessage(msg::kBrokenJson, {std::to_string(line), std::to_string(column),
                                             JsonReason(st.error)});
    return false;
  }
  if (!st.top_is_object) {
    error = msg::kJsonNotObject;
    return false;
  }
  const std::vector<Located> strings = Strings(bytes);
  // The symbols, a later declaration of a name holding as in JSON.
  std::unordered_map<std::string, size_t> last;
  // Indexes into st.symbols, one for each name, in the order in which the names first appear; last
  // gives a name's position in this list.
  std::vector<size_t> order;
  for (size_t i = 0; i < st.symbols.size(); ++i) {
    const RawSymbol& raw = st.symbols[i];
    if (raw.key >= strings.size()) continue;
    const std::string& name = strings[raw.key].text;
    if (raw.bad) {
      AddNote(d, ProblemKind::kImportDropped, strings[raw.key].start, msg::kNotARule, {name});
      // Skipped before the name is entered, so a bad declaration does not displace a good one of
      // the same name.
      continue;
    }
    auto [it, fresh] = last.emplace(name, order.size());
    if (fresh) {
      order.push_back(i);
    } else {
      AddNote(d, ProblemKind::kImportApproximated, strings[raw.key].start, msg::kDuplicateSymbol,
              {name});
      // The later declaration takes the place of the earlier one instead of a new place: for the
      // symbols a, b, a the list goes from {0, 1} to {2, 1}.
      order[it->second] = i;
    }
  }
  if (order.empty()) {
    error = msg::kNoSymbols;
    return false;
  }
  Reader r{d, options, {}, {}, {}, {}, options.start.empty() ? "origin" : options.start};
  // Only a start symbol that the caller asked for must exist. A missing "origin" is no error: a
  // Main is then built at the end.
  if (!options.start.empty() && last.find(options.start) == last.end()) {
    error = FormatMessage(msg::kNoStart, {options.start});
    return false;
  }
  const bool has_start = last.find(r.start) != last.end();
  if (!has_start) r.start = std::string(1, '\0');  // no name is the start
  // Names: Main for the start, the grammar's own where they are tag names, then the rest.
  TakeName(r.names, "Main");
  // Stays empty for a symbol that needs a new name. Those wait for the second loop, when all names
  // that can be kept are taken, so a made name cannot claim one of them.
  std::vector<std::string> tag_names(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const std::string& name = strings[st.symbols[order[k]].key].text;
    if (name == r.start) {
      tag_names[k] = "Main";
    } else if (KeepsName(name) && name != "Main") {
      TakeName(r.names, name);
      tag_names[k] = name;
    }
  }
  for (size_t k = 0; k < order.size(); ++k) {
    const Located& key = strings[st.symbols[order[k]].key];
    if (!tag_names[k].empty()) continue;
    tag_names[k] = FreeName(r.names, key.text);
    AddNote(d, ProblemKind::kImportRenamed, key.start,
            key.text == "Main" ? msg::kMainRenamed : msg::kRenamed,
            key.text == "Main" ? MessageArgs{tag_names[k]} : MessageArgs{key.text, tag_names[k]});
  }
  // The tags are made, still without words, before any rule is read, so that a reference to a
  // symbol declared further down finds its tag and does not create an undeclared one.
  for (size_t k = 0; k < order.size(); ++k) {
    const Located& key = strings[st.symbols[order[k]].key];
    Tag t;
    t.name = tag_names[k];
    t.kind = options.kind;
    t.at = key.start;
    r.by_name.emplace(key.text == r.start ? std::string("\x01start") : key.text,
                      static_cast<uint32_t>(d.tags.size()));
    d.tags.push_back(std::move(t));
  }
  d.symbols = order.size();
  for (size_t k = 0; k < order.size(); ++k) {
    const RawSymbol& raw = st.symbols[order[k]];
    const std::string& key = strings[raw.key].text;
    const uint32_t tag = r.by_name[key == r.start ? std::string("\x01start") : key];
    for (size_t rule : raw.rules) {
      const Located& text = strings[rule];
      // Built as a local and moved in afterwards: Rule may add tags to d.tags, and a reference to
      // a word inside it could then dangle.
      Word w;
      w.at = text.start;
      // The index the word will get when it is pushed below; modifiers found while reading it are
      // recorded under it.
      const uint32_t word = static_cast<uint32_t>(d.tags[tag].words.size());
      r.Rule(text, w, key == r.start, tag, word, 0);
      d.tags[tag].words.push_back(std::move(w));
      ++d.rules;
    }
  }

  // Saved choices: the start symbol's become fixed tags, the others are dropped.
  std::unordered_map<std::string, std::vector<size_t>> by_key;
  // Keeps the keys in the order first seen, as the unordered map does not, so that the tags and
  // notes made below come in a stable order.
  std::vector<std::string> keys;
  for (size_t i = 0; i < r.saved.size(); ++i) {
    auto [it, fresh] = by_key.emplace(r.saved[i].key, std::vector<size_t>{});
    if (fresh) keys.push_back(r.saved[i].key);
    it->second.push_back(i);
  }
  for (const std::string& key : keys) {
    const std::vector<size_t>& all = by_key[key];
    const uint32_t tag = r.TagOf(key);
    // True when the grammar has rules for this name; it must be read before declared is set below.
    const bool symbol = d.tags[tag].declared;
    std::vector<const SavedChoice*> in_start;
    for (size_t i : all) {
      if (r.saved[i].in_start) in_start.push_back(&r.saved[i]);
    }
    // A copy, because tags are added to d.tags below and a reference into it could dangle.
    const std::string name = d.tags[tag].name;
    for (size_t i : all) {
      const SavedChoice& c = r.saved[i];
      if (c.in_start) continue;
      // The reason depends on what wins over this choice: one in the start symbol, the symbol's
      // own rules, or, with neither, the tag made from the values found elsewhere.
      const char* why = !in_start.empty() ? msg::kSavedChoiceOutside
                        : symbol          ? msg::kSavedChoiceDropped
                                          : msg::kSavedChoiceElsewhere;
      AddNote(d, ProblemKind::kImportDropped, c.at, why, {c.key, name});
    }
    if (in_start.empty()) {
      // The symbol keeps its own rules and its tag is left untouched.
      if (symbol) continue;
      Tag& t = d.tags[tag];  // picks among the values at each reference
      t.declared = true;
      t.kind = options.kind;
      t.at = r.saved[all.front()].at;
      for (size_t i : all) {
        for (const Word& v : r.saved[i].values) t.words.push_back(v);
      }
      continue;
    }
    // The choice takes over the tag's index, so references already made to the symbol now lead to
    // the choice without being changed.
    if (symbol) {  // the symbol's own rules stay, under a name of their own
      AddNote(d, ProblemKind::kImportApproximated, in_start.front()->at, msg::kSavedChoiceHides,
              {name});
      Tag own = d.tags[tag];
      own.name = FreeName(r.names, name + "_Own");
      const uint32_t own_index = static_cast<uint32_t>(d.tags.size());
      d.tags.push_back(std::move(own));
      for (const SavedChoice* c : in_start) {
        for (Word& v : const_cast<SavedChoice*>(c)->values) {
          for (Piece& p : v.pieces) {
            // In [x:#x#] the value means the symbol's own rules; left alone, the choice would
            // refer to itself.
            if (p.is_ref && p.tag == tag) p.tag = own_index;
          }
        }
      }
      for (PendingMods& p : r.pending) {
        // The symbol's words now live in the copy at the same word indexes, so modifiers waiting
        // for them have to follow.
        if (p.tag == tag) p.tag = own_index;
      }
    }
    std::vector<Word> values;
    // Set when at least one choice lists more than one value. The choices [x:a] and [x:b] leave it
    // false and give one fixed tag with the words a and b; [x:a,b] sets it.
    bool several = false;
    for (const SavedChoice* c : in_start) {
      several |= c->values.size() > 1;
      for (const Word& v : c->values) values.push_back(v);
    }
    if (in_start.size() > 1) {
      AddNote(d, ProblemKind::kImportApproximated, in_start[1]->at, msg::kSavedChoices, {name});
    }
    // Taken after the copy was added above, since that can move the tags.
    Tag& t = d.tags[tag];
    t.declared = true;
    t.from_grammar = false;
    t.at = in_start.front()->at;
    t.words.clear();
    if (!several) {
      t.kind = TagKind::kFixed;
      t.words = std::move(values);
      continue;
    }
    // [x:a,b,c]: a fixed tag for each value, and a tag that picks among them.
    t.kind = options.kind;
    for (size_t v = 0; v < values.size(); ++v) {
      grammar::Tag one;
      // For a tag x with the values a and b the names asked for are x_1 and x_2, and x gets one
      // word for each, holding just a reference to it.
      one.name = FreeName(r.names, name + "_" + std::to_string(v + 1));
      one.kind = TagKind::kFixed;
      one.at = values[v].at;
      one.from_grammar = false;
      one.words.push_back(std::move(values[v]));
      const uint32_t index = static_cast<uint32_t>(d.tags.size());
      d.tags.push_back(std::move(one));
      Word pick;
      pick.at = d.tags[index].at;
      AppendRef(pick, index, pick.at);
      // Looked up again by index: adding the tag just before can have moved the list, so t must
      // not be used in this loop.
      d.tags[tag].words.push_back(std::move(pick));
    }
  }

  // Modifiers, each through a derived tag.
  Derivations ds;
  ds.most_bytes = DerivedBound(bytes.size());
  // Runs after the saved choices because they change what a tag holds, its kind and whether it is
  // declared, all of which are tested here.
  for (const PendingMods& p : r.pending) {
    if (p.tag >= d.tags.size() || p.word >= d.tags[p.tag].words.size()) continue;
    Word& w = d.tags[p.tag].words[p.word];
    if (p.piece >= w.pieces.size() || !w.pieces[p.piece].is_ref) continue;
    uint32_t target = w.pieces[p.piece].tag;
    // Modifiers apply from left to right, each to the result of the one before: "#a.x.y#" derives
    // from a by x, then from that by y. One that is dropped leaves target as it was, and the rest
    // still apply.
    for (const auto& [name, params] : p.mods) {
      Modifier m;
      if (!ParseModifier(name, params, m)) {
        AddNote(d, ProblemKind::kImportDropped, p.at, msg::kUnknownModifier, {name});
        continue;
      }
      if (!d.tags[target].declared) {
        AddNote(d, ProblemKind::kImportDropped, p.at, msg::kModifierOfUndeclared, {ModifierName(m)});
        continue;
      }
      // This note and the next do not stop the modifier; it is still derived below.
      if (d.tags[target].kind == TagKind::kFixed) {
        AddNote(d, ProblemKind::kImportApproximated, p.at, msg::kModifierOfChoice,
                {ModifierName(m), d.tags[target].name});
      }
      if (m.mod == Mod::kReplace && HoldsReferences(d.tags[target])) {
        AddNote(d, ProblemKind::kImportApproximated, p.at, msg::kModifierAcross, {m.from, m.to});
      }
      target = Derive(d, r.names, ds, target, m);
    }
    // Indexed afresh instead of through w, since deriving may have added tags and moved the words.
    d.tags[p.tag].words[p.word].pieces[p.piece].tag = target;
  }
  FillDerivations(d, r.names, ds);
  for (const auto& [from, m] : ds.cycles) {
    AddNote(d, ProblemKind::kImportDropped, d.tags[from].at, msg::kModifierCycle, {ModifierName(m)});
  }
  for (const auto& [in, m] : ds.too_long) {
    AddNote(d, ProblemKind::kImportDropped, d.tags[in].at, msg::kModifierTooLong, {ModifierName(m)});
  }

  if (!has_start) {  // Main refers to the symbols that no other refers to
    std::vector<bool> referred(d.tags.size(), false);
    for (uint32_t t = 0; t < d.tags.size(); ++t) {
      for (const Word& w : d.tags[t].words) {
        for (const Piece& p : w.pieces) {
          // A reference to itself does not count; otherwise a symbol used by no other one would be
          // missing from Main.
          if (p.is_ref && p.tag != t) referred[p.tag] = true;
        }
      }
    }
    grammar::Tag main;
    main.name = "Main";
    main.kind = options.kind;
    main.from_grammar = false;
    std::string roots;
    // Looks at the grammar's symbols alone, not at tags made during the import. If a refers to b
    // and nothing refers to a or c, Main gets two words, one for a and one for c.
    for (uint32_t t = 0; t < d.symbols; ++t) {
      if (referred[t]) continue;
      Word w;
      AppendRef(w, t, d.tags[t].at);
      main.words.push_back(std::move(w));
      roots += (roots.empty() ? "" : ", ") + d.tags[t].name;
    }
    // Happens when the symbols refer to each other in a ring, such as a to b and b to a; Main must
    // still have a word.
    if (main.words.empty()) {  // every symbol is referred to: the first
      Word w;
      AppendRef(w, 0, d.tags[0].at);
      main.words.push_back(std::move(w));
      roots = d.tags[0].name;
    }
    AddNote(d, ProblemKind::kImportApproximated, kNoPlace, msg::kNoOrigin, {roots});
    d.tags.push_back(std::move(main));
  }
  return true;
}

}  // namespace zopdic::grammar
