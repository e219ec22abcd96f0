// write.cpp -- a dictionary brought over from a grammar, written by the format's rules.
#include "import/write.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <string_view>
#include <utility>

#include "import/messages.h"
#include "import/names.h"
#include "text/convert.h"
#include "text/utf8.h"

namespace zopdic::grammar {
namespace {

namespace msg = import_messages;

// The replacing passes that a preparation may take; one more is past the limit.
constexpr uint32_t kPassLimit = 16;
constexpr uint32_t kPastLimit = kPassLimit + 1;

// The bytes of a line's text that a line piece holds whole (the 499th is its LF).
constexpr uint32_t kLineBytes = 498;

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string CharName(uint32_t cp, std::string_view bytes) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  if (cp < 0x20 || cp == 0x7F) return code;
  return std::string(code) + " (" + std::string(bytes) + ")";
}

// What Shift_JIS makes of a character that is not ASCII.
struct SjisForm {
  bool has_form = true;
  std::string back;  // the UTF-8 it converts back to, where it differs
};

const SjisForm& FormOf(std::map<uint32_t, SjisForm>& forms, uint32_t cp, std::string_view bytes) {
  auto found = forms.find(cp);
  if (found != forms.end()) return found->second;
  SjisForm f;
  Conversion to = Convert(bytes, Direction::kToSjis);
  if (to.converter_missing || to.errors > 0 || to.bytes.empty()) {
    f.has_form = false;
  } else {
    Conversion back = Convert(to.bytes, Direction::kToUtf8);
    if (back.errors == 0 && back.bytes != bytes) f.back = back.bytes;
  }
  return forms.emplace(cp, std::move(f)).first->second;
}

// The literal text of a piece as the dictionary can hold it, with a note for each
// character that it cannot hold exactly.
void CleanText(Dictionary& d, Piece& p, const WriteOptions& options,
               std::map<uint32_t, SjisForm>& forms) {
  std::string out;
  BytePlaces at;
  const std::string& s = p.text;
  auto put = [&](std::string_view bytes, uint64_t where) {
    out += bytes;
    at.insert(at.end(), bytes.size(), Kept(where));
  };
  for (size_t i = 0; i < s.size();) {
    const uint64_t where = i < p.at.size() ? PlaceOf(p.at[i]) : kNoPlace;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c == '$') {
        put("＄", where);
        AddNote(d, ProblemKind::kImportApproximated, where, msg::kDollarSign);
      } else if (c == 0) {
        AddNote(d, ProblemKind::kImportDropped, where, msg::kNulCharacter);
      } else if (c == 0x1A) {
        AddNote(d, ProblemKind::kImportDropped, where, msg::kEofCharacter);
      } else if (c == '\r') {
        if (i + 1 < s.size() && s[i + 1] == '\n') {
          ++i;
          continue;  // CR LF: the line break alone
        }
        put("\n", where);
        AddNote(d, ProblemKind::kImportApproximated, where, msg::kLoneCr);
      } else {
        put(std::string_view(&s[i], 1), where);
      }
      ++i;
      continue;
    }
    Utf8Char ch = DecodeUtf8(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i);
    size_t n = ch.length == 0 ? 1 : ch.length;
    if (!ch.valid) {
      put("\xEF\xBF\xBD", where);
      AddNote(d, ProblemKind::kImportApproximated, where, msg::kInvalidUtf8);
      i += n;
      continue;
    }
    std::string_view bytes(s.data() + i, n);
    if (ch.code_point == 0xA5) {
      put("￥", where);
      AddNote(d, ProblemKind::kImportApproximated, where, msg::kYenSign);
    } else if (ch.code_point == 0xFEFF) {
      // a byte order mark inside a text: nothing that shows
    } else {
      const SjisForm& f = FormOf(forms, ch.code_point, bytes);
      if (!f.has_form && !options.replace.empty()) {
        put(options.replace, where);
        AddNote(d, ProblemKind::kImportApproximated, where, msg::kReplaced,
                {CharName(ch.code_point, bytes), options.replace});
      } else {
        put(bytes, where);
        if (!f.has_form) {
          AddNote(d, ProblemKind::kImportDropped, where, msg::kNoShiftJis,
                  {CharName(ch.code_point, bytes)});
        } else if (!f.back.empty()) {
          Utf8Char b = DecodeUtf8(reinterpret_cast<const unsigned char*>(f.back.data()), f.back.size());
          AddNote(d, ProblemKind::kImportApproximated, where, msg::kChangesBack,
                  {CharName(ch.code_point, bytes), CharName(b.code_point, f.back)});
        }
      }
    }
    i += n;
  }
  p.text = std::move(out);
  p.at = std::move(at);
}

bool Counts(const Dictionary& d, uint32_t t) {
  return d.tags[t].declared && !d.tags[t].words.empty();
}

// For each tag that is not fixed: the most replacing passes that a text holding a
// reference to it can need (kPastLimit for more, or for a cycle); fixed tags are
// deferred and count nothing. Iterative: a long chain needs no deep stack.
std::vector<uint32_t> Depths(const Dictionary& d) {
  const size_t n = d.tags.size();
  std::vector<uint32_t> depth(n, 0);
  std::vector<uint8_t> state(n, 0);  // 0 unseen, 1 on the stack, 2 done
  struct Frame {
    uint32_t t;
    size_t w = 0, p = 0;
    uint32_t best = 0, word_best = 0;
  };
  std::vector<Frame> stack;
  for (uint32_t root = 0; root < n; ++root) {
    if (state[root] != 0 || d.tags[root].kind == TagKind::kFixed || !Counts(d, root)) continue;
    state[root] = 1;
    stack.push_back(Frame{root});
    while (!stack.empty()) {
      Frame& f = stack.back();
      const Tag& tag = d.tags[f.t];
      if (f.w == tag.words.size()) {
        uint32_t result = std::min(f.best, kPastLimit);
        depth[f.t] = result;
        state[f.t] = 2;
        stack.pop_back();
        if (!stack.empty()) {
          Frame& parent = stack.back();
          parent.word_best = std::max(parent.word_best, std::min(result + 1, kPastLimit));
          ++parent.p;
        }
        continue;
      }
      const Word& w = tag.words[f.w];
      if (f.p == w.pieces.size()) {
        f.best = std::max(f.best, f.word_best);
        ++f.w;
        f.p = 0;
        f.word_best = 0;
        continue;
      }
      const Piece& piece = w.pieces[f.p];
      if (!piece.is_ref || d.tags[piece.tag].kind == TagKind::kFixed || !Counts(d, piece.tag)) {
        ++f.p;
        continue;
      }
      uint32_t s = piece.tag;
      if (state[s] == 2) {
        f.word_best = std::max(f.word_best, std::min(depth[s] + 1, kPastLimit));
        ++f.p;
      } else if (state[s] == 1) {
        f.word_best = kPastLimit;  // a cycle: no bound
        ++f.p;
      } else {
        state[s] = 1;
        stack.push_back(Frame{s});
      }
    }
  }
  return depth;
}

// The passes that preparing a fixed tag's word takes.
uint32_t WordPasses(const Dictionary& d, const Word& w, const std::vector<uint32_t>& depth) {
  uint32_t passes = 0;
  for (const Piece& p : w.pieces) {
    if (!p.is_ref || d.tags[p.tag].kind == TagKind::kFixed || !Counts(d, p.tag)) continue;
    passes = std::max(passes, std::min(depth[p.tag] + 1, kPastLimit));
  }
  return passes;
}

// Makes each fixed tag whose preparation could run past the pass limit a tag of kind
// demoted, until every fixed tag left can be prepared.
void DemoteDeepFixedTags(Dictionary& d, TagKind demoted) {
  for (bool changed = true; changed;) {
    changed = false;
    std::vector<uint32_t> depth = Depths(d);
    for (Tag& t : d.tags) {
      if (t.kind != TagKind::kFixed || !t.declared) continue;
      uint32_t passes = 0;
      for (const Word& w : t.words) passes = std::max(passes, WordPasses(d, w, depth));
      if (passes <= kPassLimit) continue;
      t.kind = demoted;
      AddNote(d, ProblemKind::kImportApproximated, t.at, msg::kFixedTooDeep, {t.name});
      changed = true;
    }
  }
}

// Marks the tags that are not fixed and that references from the words of the tags in
// queue reach through tags that are not fixed.
void Reach(const Dictionary& d, std::deque<uint32_t> queue, std::vector<bool>& marked) {
  while (!queue.empty()) {
    uint32_t t = queue.front();
    queue.pop_front();
    for (const Word& w : d.tags[t].words) {
      for (const Piece& p : w.pieces) {
        if (!p.is_ref || marked[p.tag] || d.tags[p.tag].kind == TagKind::kFixed ||
            !d.tags[p.tag].declared) {
          continue;
        }
        marked[p.tag] = true;
        queue.push_back(p.tag);
      }
    }
  }
}

struct Token {
  std::string s;
  uint32_t width = 0;  // its bytes in Shift_JIS (a character beyond ASCII counts 2)
};

char KindChar(TagKind k) {
  return k == TagKind::kFixed ? '+' : k == TagKind::kPlain ? '*' : '-';
}

std::string Doubled(std::string_view s) {
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '\\') out += c;
  }
  return out;
}

uint32_t Width(std::string_view s) {
  uint32_t w = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++w;
    } else if (c >= 0xC0) {
      w += 2;
    }
  }
  return w;
}

struct Writer {
  Dictionary& d;
  std::vector<std::string> twice_name;  // per tag: the name of its words written for two
                                        // decodings (the tag's own name, or its copy's)
  Written out;

  void Line(const std::string& text, uint64_t at) {
    out.text += text;
    out.text += '\n';
    out.line_at.push_back(at);
  }

  // The word as tokens of its text in the form that is decoded once.
  std::vector<Token> Tokens(const Word& w, bool twice) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < w.pieces.size(); ++i) {
      const Piece& p = w.pieces[i];
      if (p.is_ref) {
        const Tag& target = d.tags[p.tag];
        const bool fixed = target.kind == TagKind::kFixed;
        const std::string& name = twice && !fixed && target.declared ? twice_name[p.tag] : target.name;
        tokens.push_back(Token{"$" + name, static_cast<uint32_t>(name.size() + 1)});
        ++out.refs;
        bool next_is_name = false, at_end = true;
        for (size_t k = i + 1; k < w.pieces.size(); ++k) {
          if (w.pieces[k].is_ref) {
            at_end = false;
            break;
          }
          if (w.pieces[k].text.empty()) continue;
          at_end = false;
          next_is_name = IsNameByte(static_cast<unsigned char>(w.pieces[k].text[0]));
          break;
        }
        // Name characters after a reference would lengthen its name; in a text that is
        // prepared, a deferred reference to a fixed tag at its end would run into what
        // follows the prepared text.
        if (next_is_name || (twice && fixed && at_end)) tokens.push_back(Token{"\\@", 2});
        continue;
      }
      const std::string& s = p.text;
      for (size_t k = 0; k < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[k]);
        if (c == '\\') {
          tokens.push_back(Token{"\\\\", 2});
        } else if (c == '\n') {
          tokens.push_back(Token{"\\n", 2});
        } else if (c == '\t') {
          tokens.push_back(Token{"\\t", 2});
        } else if (c < 0x80) {
          tokens.push_back(Token{std::string(1, static_cast<char>(c)), 1});
        } else {
          size_t n = 1;
          while (k + n < s.size() && (static_cast<unsigned char>(s[k + n]) & 0xC0) == 0x80) ++n;
          tokens.push_back(Token{s.substr(k, n), 2});
          k += n;
          continue;
        }
        ++k;
      }
    }
    if (tokens.empty()) {
      tokens.push_back(Token{"\\@", 2});  // an empty line is no word
    } else if (char c = tokens.front().s[0]; c == '*' || c == '+' || c == '-' || c == '#') {
      tokens.front() = Token{std::string("\\") + c, 2};  // no tag line, no comment
    }
    if (tokens.back().s.back() == '\\') tokens.push_back(Token{"\\@", 2});  // no continuation
    if (twice) {
      for (Token& t : tokens) {
        std::string doubled = Doubled(t.s);
        t.width += static_cast<uint32_t>(doubled.size() - t.s.size());
        t.s = std::move(doubled);
      }
    }
    return tokens;
  }

  // The word on as many lines as its pieces need: each line but the last ends in a
  // backslash that continues it, none is empty or begins as a comment or a tag line does.
  void WordLines(const Word& w, bool twice) {
    std::vector<Token> tokens = Tokens(w, twice);
    ++out.words;
    const Token join{twice ? "\\\\@" : "\\@", twice ? 3u : 2u};
    uint32_t rest = 0;
    for (const Token& t : tokens) rest += t.width;
    size_t i = 0;
    bool first = true;
    while (i < tokens.size()) {
      std::string line;
      uint32_t width = 0;
      // A continuation that began like a tag line or a comment would read as one to an
      // author (and check warns of it): an empty escape goes first.
      if (const char c = tokens[i].s[0]; !first && (c == '#' || c == '*' || c == '+' || c == '-')) {
        line += join.s;
        width += join.width;
      }
      if (width + rest <= kLineBytes) {  // the rest fits: the last line
        for (; i < tokens.size(); ++i) line += tokens[i].s;
        Line(line, w.at);
        return;
      }
      while (i < tokens.size() && width + tokens[i].width <= kLineBytes - 1) {
        line += tokens[i].s;
        width += tokens[i].width;
        rest -= tokens[i].width;
        ++i;
      }
      Line(line + "\\", w.at);
      first = false;
    }
  }

  void TagLines(uint32_t t, const std::string& name, bool twice) {
    const Tag& tag = d.tags[t];
    Line(std::string(1, KindChar(tag.kind)) + name, tag.at);
    ++out.tags;
    for (const Word& w : tag.words) WordLines(w, twice);
  }
};

// Comment lines of text: '#' and at most a line piece's bytes each.
void CommentLines(Writer& w, const std::string& text) {
  std::string line = "#";
  uint32_t width = 1;
  auto flush = [&] {
    w.Line(line, kNoPlace);
    line = "#";
    width = 1;
  };
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    std::string ch = text.substr(i, n);
    i += n;
    if (ch == "\n" || ch == "\r") {
      flush();
      continue;
    }
    uint32_t cw = Width(ch);
    if (width + cw > kLineBytes) flush();
    line += ch;
    width += cw;
  }
  flush();
}

}  // namespace

Written WriteDictionary(Dictionary& d, const WriteOptions& options) {
  std::map<uint32_t, SjisForm> forms;
  for (Tag& t : d.tags) {
    for (Word& w : t.words) {
      for (Piece& p : w.pieces) {
        if (!p.is_ref) CleanText(d, p, options, forms);
      }
    }
  }
  DemoteDeepFixedTags(d, options.demoted);

  // Which words are decoded once (a maxim's) and which twice (a preparation's).
  const size_t n = d.tags.size();
  std::vector<bool> prepared(n, false), in_maxim(n, false);
  std::deque<uint32_t> fixed;
  for (uint32_t t = 0; t < n; ++t) {
    if (d.tags[t].kind == TagKind::kFixed && d.tags[t].declared) fixed.push_back(t);
  }
  Reach(d, fixed, prepared);
  for (uint32_t t = 0; t < n; ++t) {
    if (d.tags[t].name == "Main" && d.tags[t].declared && d.tags[t].kind != TagKind::kFixed) {
      in_maxim[t] = true;
      Reach(d, {t}, in_maxim);
    }
  }
  Writer w{d, {}, {}};
  w.twice_name.resize(n);
  TagNames taken;
  for (const Tag& t : d.tags) taken.taken.insert(t.name);
  std::vector<bool> once(n, false);
  for (uint32_t t = 0; t < n; ++t) {
    w.twice_name[t] = d.tags[t].name;
    once[t] = d.tags[t].kind != TagKind::kFixed && (in_maxim[t] || !prepared[t]);
    if (once[t] && prepared[t]) w.twice_name[t] = FreeName(taken, d.tags[t].name + "_Prep");
  }

  // A tag that the import made and that nothing reaches from Main is left out: the
  // grammar's own symbols are all written.
  std::vector<bool> reached(n, false);
  std::deque<uint32_t> queue;
  for (uint32_t t = 0; t < n; ++t) {
    if (d.tags[t].name == "Main" || d.tags[t].from_grammar) {
      reached[t] = true;
      queue.push_back(t);
    }
  }
  while (!queue.empty()) {
    uint32_t t = queue.front();
    queue.pop_front();
    for (const Word& word : d.tags[t].words) {
      for (const Piece& p : word.pieces) {
        if (p.is_ref && !reached[p.tag]) {
          reached[p.tag] = true;
          queue.push_back(p.tag);
        }
      }
    }
  }

  w.Line("#ZopDic 1.00", kNoPlace);
  for (const std::string& c : d.comments) CommentLines(w, c);
  for (uint32_t t = 0; t < n; ++t) {
    const Tag& tag = d.tags[t];
    if (!tag.declared || !reached[t]) continue;
    if (once[t]) w.TagLines(t, tag.name, false);
    if (!once[t] || prepared[t]) w.TagLines(t, w.twice_name[t], true);
  }
  return std::move(w.out);
}

}  // namespace zopdic::grammar
