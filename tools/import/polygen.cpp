// polygen.cpp -- a polygen grammar read into tags and words. The lexer and the parser are
// our own; the parser keeps its open groups on a stack of its own, so any nesting parses.
// Every terminal carries the space that polygen puts in front of it; '^', the start of a
// maxim and a capitalised part derive tags whose first terminal has no space or a capital.
#include "import/polygen.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

#include "import/derive.h"
#include "import/messages.h"
#include "import/names.h"
#include "text/utf8.h"

namespace zopdic::grammar {
namespace {

namespace msg = import_messages;

// The most orders of a permutation that are written.
constexpr size_t kMostOrders = 120;

// What Lexer::Next can return. kEnd marks the end of the text and also stands in for a broken
// token, so the parser tells the two apart by Lexer::error.
enum class Tok : uint8_t {
  kEnd, kNonterm, kTerm, kDefine, kAssign, kSemi, kBar, kOpen, kClose, kOpenOpt, kCloseOpt,
  kOpenPerm, kClosePerm, kGlue, kEpsilon, kCap, kPlus, kMinus, kUnfold, kDeepOpen, kDeepClose,
  kLock, kLabelDot, kColon,
};

// For a terminal, at has one entry per byte of text, and WordOf copies the two side by side into a
// piece.
struct Token {
  Tok tok = Tok::kEnd;
  std::string text;          // a name or a terminal's text
  BytePlaces at;  // a terminal's bytes in the file
  uint64_t place = 0;
};

// Bytes from 0x80 up count as name bytes, so an accented word such as "città" stays one token
// instead of breaking at its last letter.
bool IsIdent(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '\'' || c >= 0x80;
}

// The grammar's text as UTF-8, with the file offset of each byte.
struct Source {
  std::string text;
  BytePlaces at;
};

// Holds s by reference, so the Source has to outlive it. Fail keeps the first error: the parser
// reads one token ahead and may call Next again after a failure, and that must not replace the
// message or its place.
struct Lexer {
  const Source& s;
  size_t i = 0;
  std::string error;  // a syntax error, formatted
  uint64_t error_at = 0;

  bool Fail(const char* format, MessageArgs args, uint64_t at) {
    if (error.empty()) {
      error = FormatMessage(format, std::move(args));
      error_at = at;
    }
    return false;
  }

  // The next token, or kEnd (with error set where the text is broken).
  Token Next() {
    const std::string& t = s.text;
    for (;;) {
      while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
      if (t.compare(i, 2, "(*") != 0) break;
      // Comments nest: in "(* a (* b *) c *)" depth goes 1, 2, 1, 0 and lexing resumes after the
      // last mark. The extra ++i steps over a mark's second character, so "(*)" is not taken for
      // an opening and a closing at once.
      int depth = 0;
      for (; i < t.size(); ++i) {
        if (t.compare(i, 2, "(*") == 0) {
          ++depth;
          ++i;
        } else if (t.compare(i, 2, "*)") == 0) {
          ++i;
          if (--depth == 0) {
            ++i;
            break;
          }
        }
      }
      if (depth > 0) {
        // The place of the opening mark is not kept, so the error points at the last byte of the
        // text.
        Fail(msg::kUnclosedAtEnd, {"(*"}, s.at.empty() ? 0 : PlaceOf(s.at.back()));
        return Token{};
      }
    }
    Token k;
    if (i >= t.size()) return k;
    k.place = PlaceOf(s.at[i]);
    const unsigned char c = static_cast<unsigned char>(t[i]);
    auto simple = [&](Tok tok, size_t n) {
      k.tok = tok;
      i += n;
      return k;
    };
    // Longer marks are tried first; otherwise "::=" would come out as a colon followed by ":=",
    // and ">>" as two unfolds.
    if (t.compare(i, 3, "::=") == 0) return simple(Tok::kDefine, 3);
    if (t.compare(i, 2, ":=") == 0) return simple(Tok::kAssign, 2);
    if (t.compare(i, 2, ">>") == 0) return simple(Tok::kDeepOpen, 2);
    if (t.compare(i, 2, "<<") == 0) return simple(Tok::kDeepClose, 2);
    switch (c) {
      case ';': return simple(Tok::kSemi, 1);
      case '|': return simple(Tok::kBar, 1);
      case '(': return simple(Tok::kOpen, 1);
      case ')': return simple(Tok::kClose, 1);
      case '[': return simple(Tok::kOpenOpt, 1);
      case ']': return simple(Tok::kCloseOpt, 1);
      case '{': return simple(Tok::kOpenPerm, 1);
      case '}': return simple(Tok::kClosePerm, 1);
      case '^': return simple(Tok::kGlue, 1);
      case '\\': return simple(Tok::kCap, 1);
      case '+': return simple(Tok::kPlus, 1);
      case '-': return simple(Tok::kMinus, 1);
      case '>': return simple(Tok::kUnfold, 1);
      case '<': return simple(Tok::kLock, 1);
      case ':': return simple(Tok::kColon, 1);
      default: break;
    }
    // A dot is a label selector when it touches a name or ')' on its left and a name on its right:
    // "A.x" gives A and the label x. In "a. b" the dot falls through to the end and becomes a
    // terminal.
    if (c == '.' && i + 1 < t.size() && IsIdent(static_cast<unsigned char>(t[i + 1])) && i > 0 &&
        (IsIdent(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == ')')) {
      ++i;
      size_t from = i;
      while (i < t.size() && IsIdent(static_cast<unsigned char>(t[i]))) ++i;
      k.tok = Tok::kLabelDot;
      k.text = t.substr(from, i - from);
      return k;
    }
    if (c == '"') {
      k.tok = Tok::kTerm;
      // Quoted text is a terminal whatever it holds, so "Foo" in quotes is no reference and a
      // quoted "_" is no epsilon. An escape steps past its backslash here, which keeps \" from
      // closing the string, and the resulting bytes get the backslash's place.
      for (++i; i < t.size() && t[i] != '"'; ++i) {
        const uint32_t at = s.at[i];
        char e = t[i];
        if (e == '\\' && i + 1 < t.size()) {
          e = t[++i];
          if (e == 'n') e = '\n';
          if (e == 't') e = '\t';
          // Three decimal digits name a character: \233 gives 2*100 + 3*10 + 3 = 233, U+00E9,
          // which is two bytes in UTF-8, both placed at the backslash. A number past 255 is held
          // at 255.
          if (e >= '0' && e <= '9' && i + 2 < t.size()) {  // \ddd, a byte by its number
            int v = (e - '0') * 100 + (t[i + 1] - '0') * 10 + (t[i + 2] - '0');
            i += 2;
            std::string cp;
            AppendUtf8Char(cp, static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v));
            k.text += cp;
            k.at.insert(k.at.end(), cp.size(), at);
            continue;
          }
        }
        k.text += e;
        k.at.push_back(at);
      }
      if (i >= t.size()) {
        Fail(msg::kUnclosedString, {}, k.place);
        return Token{};
      }
      ++i;
      return k;
    }
    if (IsIdent(c)) {
      size_t from = i;
      while (i < t.size() && IsIdent(static_cast<unsigned char>(t[i]))) ++i;
      k.text = t.substr(from, i - from);
      k.at.assign(s.at.begin() + static_cast<ptrdiff_t>(from), s.at.begin() + static_cast<ptrdiff_t>(i));
      // Only an ASCII capital makes a reference. A word that starts with a digit, a small letter
      // or an accented capital is a terminal, and "_" on its own is the empty text.
      k.tok = k.text == "_" ? Tok::kEpsilon : (c >= 'A' && c <= 'Z') ? Tok::kNonterm : Tok::kTerm;
      return k;
    }
    // Any other character is a terminal of its own.
    size_t n = 1;
    while (i + n < t.size() && (static_cast<unsigned char>(t[i + n]) & 0xC0) == 0x80) ++n;
    k.tok = Tok::kTerm;
    k.text = t.substr(i, n);
    k.at.assign(n, Kept(k.place));
    i += n;
    return k;
  }
};

// A part of an alternative.
struct Item {
  enum Kind : uint8_t { kText, kRef, kTag } kind = kText;
  std::string text;  // kText: the terminal; kRef: the name
  BytePlaces at;
  int scope = 0;     // kRef: where the name is looked up
  uint32_t tag = 0;  // kTag: a group's tag; kRef: once resolved
  bool glue = false, cap = false, perm = false;
  uint64_t place = 0;
};

struct Alt {
  std::vector<Item> items;
  int weight = 0;  // pluses less minuses
  uint64_t at = 0;
};

// One level of names. parent is an index into Reader::scopes and not a pointer, because that
// vector grows with each group opened; -1 ends the chain at the top scope, index 0.
struct Scope {
  int parent = -1;
  std::unordered_map<std::string, uint32_t> names;
};

enum class FrameKind : uint8_t { kTop, kDefinition, kGroup, kOptional, kPermutation };

// An open construct on the parser's stack. Parts gather in current, which moves to alts at '|' or
// at the closing mark.
struct Frame {
  FrameKind kind = FrameKind::kTop;
  std::vector<Alt> alts;
  Alt current;
  int scope = 0;       // where names inside are looked up
  uint32_t tag = 0;    // a definition's tag
  uint64_t place = 0;
  bool glue = false, cap = false;  // for the next item
};

// What the parser and the later passes share. While the grammar is parsed, alts_of grows in step
// with d.tags, so one index serves both; Fill then turns alts_of[i] into d.tags[i].words.
struct Reader {
  Dictionary& d;
  const ReadOptions& options;
  TagNames names;
  std::vector<Scope> scopes{Scope{}};
  std::vector<std::vector<Alt>> alts_of;  // per tag made here: its alternatives
  Derivations ds;

  // Returns an index, which stays good when d.tags grows; a pointer or reference to the tag would
  // not.
  uint32_t NewTag(const std::string& wanted, TagKind kind, uint64_t at, bool from_grammar) {
    Tag t;
    t.name = FreeName(names, wanted);
    t.kind = kind;
    t.at = at;
    t.from_grammar = from_grammar;
    d.tags.push_back(std::move(t));
    alts_of.emplace_back();
    return static_cast<uint32_t>(d.tags.size() - 1);
  }

  // Looks from the item's own scope outwards, so an inner definition hides an outer one of the
  // same name. It runs from Fill, after the whole grammar is parsed, so a name may be used before
  // its definition. A name found nowhere gets one undeclared tag, kept in scope 0 under "\x01" and
  // the name; no name from the lexer can hold that byte, so the two sorts of key never clash.
  uint32_t Resolve(const Item& item) {
    for (int s = item.scope; s >= 0; s = scopes[static_cast<size_t>(s)].parent) {
      auto found = scopes[static_cast<size_t>(s)].names.find(item.text);
      if (found != scopes[static_cast<size_t>(s)].names.end()) return found->second;
    }
    auto found = scopes[0].names.find("\x01" + item.text);
    if (found != scopes[0].names.end()) return found->second;
    Tag t;  // a name that nothing defines
    t.name = FreeName(names, item.text);
    t.declared = false;
    t.from_grammar = false;
    d.tags.push_back(std::move(t));
    alts_of.emplace_back();
    uint32_t index = static_cast<uint32_t>(d.tags.size() - 1);
    scopes[0].names.emplace("\x01" + item.text, index);
    return index;
  }

  // The tag derived from tag by mod; a fixed tag is its own (see Derive).
  uint32_t Derived(uint32_t tag, Mod mod, uint64_t) {
    return Derive(d, names, ds, tag, Modifier{mod, "", ""});
  }

  // The word of an alternative's items, each terminal with its space in front.
  Word WordOf(const std::vector<Item>& items, uint64_t at) {
    Word w;
    w.at = at;
    for (const Item& item : items) {
      if (item.kind == Item::kText) {
        std::string text = item.text;
        BytePlaces places = item.at;
        if (item.cap) text = ApplyModifier(Modifier{Mod::kCapitalizeWord, "", ""}, text);
        if (!item.glue) {
          text.insert(text.begin(), ' ');
          places.insert(places.begin(), Kept(item.place));
        }
        // Capitalising may change the number of bytes, so the places are cut or padded to match
        // the text again. Neighbouring terminals then join in one piece: a followed by ^b gives "
        // ab", without the '^' it gives " a b".
        places.resize(text.size(), Kept(item.place));
        if (w.pieces.empty() || w.pieces.back().is_ref) w.pieces.push_back(Piece{});
        w.pieces.back().text += text;
        w.pieces.back().at.insert(w.pieces.back().at.end(), places.begin(), places.end());
        continue;
      }
      uint32_t tag = item.kind == Item::kRef ? Resolve(item) : item.tag;
      if (d.tags[tag].kind == TagKind::kFixed) {
        // A fixed tag's words have no space in front: the reference brings it, so that
        // every reference gives the one choice, with its space or without.
        if (!item.glue) AppendText(w, " ", item.place);
        if (item.cap) tag = Derived(tag, Mod::kCapitalizeWord, item.place);
        AppendRef(w, tag, item.place);
        continue;
      }
      // The two changes stack: the space is dropped from the capitalised tag when there is one, so
      // a reference with both marks ends at a tag derived twice.
      if (item.cap) tag = Derived(tag, Mod::kCapitalizeWord, item.place);
      if (item.glue) tag = Derived(tag, Mod::kDropSpace, item.place);
      AppendRef(w, tag, item.place);
    }
    return w;
  }

  // The words of a tag made here: each alternative repeated as its weight says, a
  // permutation's orders in a tag of their own.
  void Fill(uint32_t tag) {
    std::vector<Alt> alts = alts_of[tag];  // a copy: WordOf may make tags
    if (d.tags[tag].kind == TagKind::kFixed) {  // no space in front (see WordOf)
      for (Alt& a : alts) {
        if (!a.items.empty()) a.items.front().glue = true;
      }
    }
    if (alts.empty()) return;
    // The lightest alternative is written once and the others once more for each step above it: in
    // "+ a | b | - c" the weights 1, 0, -1 with least -1 give 3, 2 and 1 copies.
    int least = alts.front().weight;
    for (const Alt& a : alts) least = std::min(least, a.weight);
    std::vector<Word> words;
    for (const Alt& a : alts) {
      Word w;
      std::vector<size_t> perm;
      for (size_t i = 0; i < a.items.size(); ++i) {
        if (a.items[i].perm) perm.push_back(i);
      }
      // With a single part in braces there is nothing to reorder, so the alternative is written
      // directly.
      if (perm.size() < 2) {
        w = WordOf(a.items, a.at);
      } else {
        // The orders go in a tag of their own, so the alternative remains one word here. Written
        // in place, three parts would make six words and outweigh the alternatives beside it.
        const uint32_t orders = NewTag(d.tags[tag].name + "_Perm", options.kind, a.at, false);
        // perm holds ascending positions, the first order for next_permutation, so stepping until
        // it returns false visits each order once. Parts outside braces keep their places: {a} x
        // {b} gives "a x b" and "b x a".
        std::vector<size_t> order = perm;
        size_t made = 0;
        bool more = true;
        while (more && made < kMostOrders) {
          std::vector<Item> items = a.items;
          for (size_t k = 0; k < perm.size(); ++k) items[perm[k]] = a.items[order[k]];
          d.tags[orders].words.push_back(WordOf(items, a.at));
          ++made;
          more = std::next_permutation(order.begin(), order.end());
        }
        // Five parts have exactly 120 orders, so the last step clears more and no note is made.
        // Six have 720: the first 120 are kept, which all begin with the same part, and the loss
        // is noted.
        if (more) {
          AddNote(d, ProblemKind::kImportApproximated, a.at, msg::kPermutationBound,
                  {std::to_string(perm.size()), std::to_string(kMostOrders)});
        }
        w.at = a.at;
        AppendRef(w, orders, a.at);
      }
      const int copies = a.weight - least + 1;
      for (int c = 1; c < copies; ++c) words.push_back(w);
      words.push_back(std::move(w));
      // Counts alternatives, not copies, and includes those of the tags made for groups and
      // optional parts.
      ++d.rules;
    }
    // Stored by index at the end, since WordOf may add tags and move d.tags while the words are
    // being gathered.
    d.tags[tag].words = std::move(words);
  }
};

bool ValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    Utf8Char c = DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()) + i, bytes.size() - i);
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

}  // namespace

// A quick test and no parse: ":=" is also the tail of "::=", so one search finds either kind of
// definition.
bool LooksLikePolygen(std::string_view bytes) {
  return bytes.find(":=") != std::string_view::npos;
}

// Decodes the bytes, parses them into alternatives per tag, then turns those into words and
// derives Main. References are resolved in that last stage, when all definitions are known.
// Returns false with error set for an unknown encoding, a syntax error or a missing start symbol;
// by then d may already hold tags and notes, so a caller should not use it after a failure.
bool ReadPolygen(std::string_view bytes, const ReadOptions& options, const std::string& encoding,
                 Dictionary& d, std::string& error) {
  Source src;
  const bool latin1_named = encoding == "latin1" || encoding == "latin-1" ||
                            encoding == "iso-8859-1" || encoding == "ISO-8859-1";
  if (!encoding.empty() && !latin1_named && encoding != "utf-8" && encoding != "UTF-8") {
    error = FormatMessage(msg::kUnknownEncoding, {encoding});
    return false;
  }
  size_t start = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  // An encoding named as UTF-8 is taken at its word. With none named, bytes that do not decode as
  // UTF-8 are read as Latin-1, which gives a character for any byte.
  const bool utf8 = !latin1_named && (encoding == "utf-8" || encoding == "UTF-8" ||
                                      ValidUtf8(bytes.substr(start)));
  if (utf8) {
    src.text = std::string(bytes.substr(start));
    src.at.resize(src.text.size());
    // Offsets count from the start of the file, so after a byte order mark the first byte of text
    // has place 3.
    std::iota(src.at.begin(), src.at.end(), static_cast<uint32_t>(start));
  } else {
    for (size_t i = 0; i < bytes.size(); ++i) {
      // A byte from 0x80 up becomes two in UTF-8: 0xE9 turns into C3 A9, and both get the offset
      // of the one byte in the file.
      size_t before = src.text.size();
      AppendUtf8Char(src.text, static_cast<unsigned char>(bytes[i]));
      src.at.insert(src.at.end(), src.text.size() - before, Kept(i));
    }
    AddNote(d, ProblemKind::kImportApproximated, kNoPlace, msg::kLatin1, {"Latin-1"});
  }

  Reader r{d, options, {}, {Scope{}}, {}, {}};
  // Reserved before any symbol is read, so a symbol called Main becomes "Main_2" and the name is
  // free for the start symbol's tag below.
  TakeName(r.names, "Main");
  Lexer lex{src, 0, {}, 0};
  std::vector<Frame> stack(1);
  std::string info;
  const std::string start_name = options.start.empty() ? "S" : options.start;
  // The token ahead is what tells a definition from a reference, and a label from a terminal.
  Token tok = lex.Next(), next = lex.Next();
  auto advance = [&] {
    tok = std::move(next);
    next = lex.Next();
  };
  auto syntax = [&](const char* format, MessageArgs args, uint64_t at) {
    lex.Fail(format, std::move(args), at);
  };
  while (lex.error.empty()) {
    // f points into stack, so it is dead once a frame is pushed or popped; the branches that do so
    // touch it no more before the next pass.
    Frame& f = stack.back();
    if (f.kind == FrameKind::kTop) {
      // The text may end here and nowhere else; inside an open frame kEnd is a syntax error.
      if (tok.tok == Tok::kEnd) break;
      if (tok.tok != Tok::kNonterm || (next.tok != Tok::kDefine && next.tok != Tok::kAssign)) {
        syntax(msg::kExpectedDefinition, {}, tok.place);
        break;
      }
    }
    // Weights, '^' and '\' add no item, so an alternative still counts as at its start after them.
    const bool at_alt_start = f.current.items.empty();
    if (tok.tok == Tok::kNonterm && (next.tok == Tok::kDefine || next.tok == Tok::kAssign) &&
        at_alt_start && (f.kind == FrameKind::kTop || f.kind == FrameKind::kGroup ||
                         f.kind == FrameKind::kOptional || f.kind == FrameKind::kPermutation)) {
      // A definition, at the top or scoped inside a group.
      const bool fixed = next.tok == Tok::kAssign;
      const bool top = f.kind == FrameKind::kTop;
      Scope& scope = r.scopes[static_cast<size_t>(f.scope)];
      // Tag names share one space while the grammar's names are scoped: a second X, defined inside
      // a group, becomes "X_2" and is still found as X there. Such a renaming is noted for top
      // symbols only.
      std::string name = FreeName(r.names, tok.text);
      if (name != tok.text && top) {
        AddNote(d, ProblemKind::kImportRenamed, tok.place,
                tok.text == "Main" ? msg::kMainRenamed : msg::kRenamed,
                tok.text == "Main" ? MessageArgs{name} : MessageArgs{tok.text, name});
      }
      Tag t;
      t.name = name;
      t.kind = fixed ? TagKind::kFixed : options.kind;
      t.at = tok.place;
      d.tags.push_back(std::move(t));
      r.alts_of.emplace_back();
      const uint32_t index = static_cast<uint32_t>(d.tags.size() - 1);
      if (!scope.names.emplace(tok.text, index).second) {
        AddNote(d, ProblemKind::kImportApproximated, tok.place, msg::kRedefined, {tok.text});
        // The later definition wins, for references written before it too, since none is resolved
        // yet. The earlier tag stays in d.tags under its own name.
        scope.names[tok.text] = index;
      }
      if (top && tok.text == "I") info = "\x01";  // its text becomes the comment
      Frame def;
      def.kind = FrameKind::kDefinition;
      def.scope = f.scope;
      def.tag = index;
      def.place = tok.place;
      def.current.at = next.place;
      advance();
      advance();
      stack.push_back(std::move(def));
      continue;
    }
    auto add = [&](Item item) {
      item.glue = f.glue;
      item.cap = f.cap;
      f.glue = f.cap = false;
      f.current.items.push_back(std::move(item));
    };
    auto end_alt = [&] {
      f.alts.push_back(std::move(f.current));
      f.current = Alt{};
      f.current.at = tok.place;
    };
    switch (tok.tok) {
      case Tok::kEnd:
        // For a definition the error points at its name, for a group at its opening mark. continue
        // goes back to the loop's test, which stops on the error.
        syntax(msg::kUnclosedAtEnd, {f.kind == FrameKind::kDefinition ? ";" : f.kind == FrameKind::kGroup ? "(" : f.kind == FrameKind::kOptional ? "[" : "{"},
               f.place);
        continue;
      case Tok::kPlus: case Tok::kMinus:
        // At the start of an alternative the sign is a weight, and several add up; after an item
        // it is plain text.
        if (at_alt_start) {
          f.current.weight += tok.tok == Tok::kPlus ? 1 : -1;
        } else {
          add(Item{Item::kText, tok.tok == Tok::kPlus ? "+" : "-", {Kept(tok.place)}, 0, 0, false, false, false, tok.place});
        }
        break;
      case Tok::kTerm:
        if (at_alt_start && next.tok == Tok::kColon) {
          // The label is dropped: this advance passes the name and the one after the switch passes
          // the colon.
          AddNote(d, ProblemKind::kImportApproximated, tok.place, msg::kLabel, {tok.text + ":"});
          advance();
          break;
        }
        add(Item{Item::kText, tok.text, tok.at, 0, 0, false, false, false, tok.place});
        break;
      case Tok::kColon:
        add(Item{Item::kText, ":", {Kept(tok.place)}, 0, 0, false, false, false, tok.place});
        break;
      case Tok::kNonterm:
        add(Item{Item::kRef, tok.text, {}, f.scope, 0, false, false, false, tok.place});
        break;
      // The selection is lost: the reference before the dot stays as it is and so may give any
      // alternative of its symbol.
      case Tok::kLabelDot:
        AddNote(d, ProblemKind::kImportApproximated, tok.place, msg::kLabel, {"." + tok.text});
        break;
      case Tok::kGlue: f.glue = true; break;
      case Tok::kCap: f.cap = true; break;
      case Tok::kEpsilon: break;
      case Tok::kUnfold: case Tok::kDeepOpen: case Tok::kDeepClose:
        // The mark is noted and skipped, and what follows is read as if it were not there.
        AddNote(d, ProblemKind::kImportApproximated, tok.place, msg::kUnfolding,
                {tok.tok == Tok::kUnfold ? ">" : tok.tok == Tok::kDeepOpen ? ">>" : "<<"});
        break;
      case Tok::kLock: break;
      case Tok::kBar:
        if (f.kind == FrameKind::kTop) {
          syntax(msg::kUnexpected, {"|"}, tok.place);
          continue;
        }
        end_alt();
        break;
      case Tok::kOpen: case Tok::kOpenOpt: case Tok::kOpenPerm: {
        Frame g;
        g.kind = tok.tok == Tok::kOpen ? FrameKind::kGroup
                 : tok.tok == Tok::kOpenOpt ? FrameKind::kOptional : FrameKind::kPermutation;
        // The new scope hangs from the enclosing one, so definitions inside the group are seen
        // there and in groups within it, but not outside.
        r.scopes.push_back(Scope{f.scope, {}});
        g.scope = static_cast<int>(r.scopes.size() - 1);
        g.place = tok.place;
        g.current.at = tok.place;
        g.glue = f.glue;
        g.cap = f.cap;
        f.glue = f.cap = false;
        stack.push_back(std::move(g));
        break;
      }
      case Tok::kClose: case Tok::kCloseOpt: case Tok::kClosePerm: {
        const FrameKind want = tok.tok == Tok::kClose ? FrameKind::kGroup
                               : tok.tok == Tok::kCloseOpt ? FrameKind::kOptional : FrameKind::kPermutation;
        // This match also ensures a frame below: a group is opened only above a definition or
        // another group, so stack.back() is valid after the pop.
        if (f.kind != want) {
          syntax(msg::kUnexpected, {tok.tok == Tok::kClose ? ")" : tok.tok == Tok::kCloseOpt ? "]" : "}"}, tok.place);
          continue;
        }
        // Closes the last alternative even when it has no items, so "()" yields one empty
        // alternative and alts.front() below exists.
        end_alt();
        Frame done = std::move(stack.back());
        stack.pop_back();
        Frame& parent = stack.back();
        // Tags are named after the definition directly around them: in S, "(a | b)" becomes
        // "S_Group" and "[a]" becomes "S_Opt". A group inside a group has "Group" for its base.
        std::string base = parent.kind == FrameKind::kDefinition ? d.tags[parent.tag].name : "Group";
        const char* suffix = done.kind == FrameKind::kOptional ? "_Opt" : "_Group";
        const uint32_t tag = r.NewTag(base + suffix, options.kind, done.place, false);
        if (done.kind == FrameKind::kOptional) {
          Alt empty;
          empty.at = done.place;
          // The inner tag keeps nothing as one word of two. Listed flat, [a | b] would make it one
          // of three, and weights among a and b would shift it further.
          if (done.alts.size() > 1) {  // [a | b]: nothing, or one of them
            const uint32_t inner = r.NewTag(base + "_Group", options.kind, done.place, false);
            r.alts_of[inner] = std::move(done.alts);
            Alt one;
            one.at = done.place;
            one.items.push_back(Item{Item::kTag, "", {}, 0, inner, false, false, false, done.place});
            r.alts_of[tag] = {empty, one};
          } else {
            r.alts_of[tag] = {empty, std::move(done.alts.front())};
          }
        } else {
          r.alts_of[tag] = std::move(done.alts);
        }
        // Braces make an item that may change places with the others in braces in the same
        // alternative; Fill writes the orders.
        Item item{Item::kTag, "", {}, 0, tag, done.glue, done.cap, done.kind == FrameKind::kPermutation,
                  done.place};
        parent.current.items.push_back(std::move(item));
        break;
      }
      case Tok::kSemi: {
        if (f.kind != FrameKind::kDefinition) {
          syntax(msg::kUnexpected, {";"}, tok.place);
          continue;
        }
        end_alt();
        r.alts_of[f.tag] = std::move(f.alts);
        stack.pop_back();
        break;
      }
      case Tok::kDefine: case Tok::kAssign:
        syntax(msg::kUnexpected, {tok.tok == Tok::kDefine ? "::=" : ":="}, tok.place);
        continue;
    }
    advance();
  }
  if (!lex.error.empty()) {
    uint64_t line = 1, column = 1;
    for (uint64_t i = 0; i < lex.error_at && i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        line++;
        column = 1;
      } else if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    error = FormatMessage(msg::kPolygenSyntax, {std::to_string(line), std::to_string(column), lex.error});
    return false;
  }
  // Looks at top symbols only; a name defined just inside a group cannot be the start.
  auto found = r.scopes[0].names.find(start_name);
  if (found == r.scopes[0].names.end()) {
    error = FormatMessage(msg::kNoStart, {start_name});
    return false;
  }
  const uint32_t start_tag = found->second;
  for (const auto& [name, tag] : r.scopes[0].names) {
    if (name[0] != '\x01') ++d.symbols;
  }
  // The I symbol's text, as a comment.
  if (auto i = r.scopes[0].names.find("I"); i != r.scopes[0].names.end() && !info.empty()) {
    // Takes the terminals of the first alternative, joined by single spaces; references and groups
    // in it are left out.
    std::string text;
    for (const Alt& a : r.alts_of[i->second]) {
      for (const Item& item : a.items) {
        if (item.kind == Item::kText) text += (text.empty() ? "" : " ") + item.text;
      }
      break;
    }
    d.comments.push_back(text);
    d.tags[i->second].declared = false;
  }
  // Counted before filling: tags added on the way, for orders or undefined names, have no
  // alternatives in alts_of to fill from.
  const size_t made = d.tags.size();
  for (uint32_t t = 0; t < made; ++t) r.Fill(t);
  // Main: the start symbol, without the space in front of its first terminal.
  const uint32_t main = r.Derived(start_tag, Mod::kDropSpace, d.tags[start_tag].at);
  if (main != start_tag) {
    // References hold tag indexes, so changing the name here breaks none.
    d.tags[main].name = "Main";
  } else {  // a fixed start: Main refers to it
    Tag t;
    t.name = "Main";
    t.kind = options.kind;
    t.from_grammar = false;
    t.at = d.tags[start_tag].at;
    Word w;
    AppendRef(w, start_tag, t.at);
    t.words.push_back(std::move(w));
    d.tags.push_back(std::move(t));
  }
  // Runs once the parsed tags have their words and Main's derivation has been asked for. The loops
  // after it turn what r.ds gathered into notes.
  FillDerivations(d, r.names, r.ds);
  for (const auto& [tag, m] : r.ds.kept_fixed) {  // its words have no space to drop
    if (m.mod == Mod::kCapitalizeWord) {
      AddNote(d, ProblemKind::kImportApproximated, d.tags[tag].at, msg::kFixedKeepsCase,
              {d.tags[tag].name});
    }
  }
  for (uint64_t at : r.ds.deep_empty) {
    AddNote(d, ProblemKind::kImportApproximated, at, msg::kEmptyStart);
  }
  for (const auto& [from, m] : r.ds.cycles) {
    AddNote(d, ProblemKind::kImportDropped, d.tags[from].at, msg::kModifierCycle, {ModifierName(m)});
  }
  return true;
}

}  // namespace zopdic::grammar
