// utf8.cpp -- UTF-8 recognised by its own rules, converted by iconv(3), reported by hand.
// A conversion restarts after each place that iconv refuses, so one run reports them all.
#include "text/utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "text.h"
#include "text/cp932.h"

namespace zopdic {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr size_t kBomLength = 3;
constexpr char kUtf8Substitute[] = "\xE3\x80\x93";  // 〓 (U+3013)

// The conversion by iconv alone, with the places that it refuses (defined below).
Conversion Iconv(std::string_view source, Direction direction, Unconverted unconverted);

bool BeginsWithBom(std::string_view bytes) { return bytes.substr(0, kBomLength) == kBom; }

void AppendHexByte(std::string& out, unsigned char b) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += "0x";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

// "0xED 0x40"
std::string HexBytes(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ' ';
    AppendHexByte(out, static_cast<unsigned char>(bytes[i]));
  }
  return out;
}

std::string Bytes(std::string_view bytes) {
  return (bytes.size() == 1 ? "the byte " : "the bytes ") + HexBytes(bytes);
}

void AppendUtf8Char(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// "U+1F600 (😀)": the character itself, unless a terminal would not show it.
std::string NameCharacter(uint32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  std::string out = code;
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return out + " (a control character)";
  if (cp == 0xFEFF || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
      (cp >= 0x2060 && cp <= 0x206F)) {
    return out + " (an invisible character)";
  }
  out += " (";
  AppendUtf8Char(out, cp);
  return out + ")";
}

// The bytes that one character or one refused place takes at the start of the n bytes at
// p, in the source encoding; each counts one column.
size_t UnitLength(const unsigned char* p, size_t n, Direction direction) {
  if (direction == Direction::kToSjis) return DecodeUtf8(p, n).length;
  return Cp932CharLength(p, n);
}

// The place where iconv stopped at source[at], described by hand.
Snagged Refused(std::string_view source, size_t at, Direction direction) {
  const auto* p = reinterpret_cast<const unsigned char*>(source.data()) + at;
  size_t n = source.size() - at;
  Snagged s;
  s.offset = at;
  if (direction == Direction::kToSjis) {
    Utf8Char c = DecodeUtf8(p, n);
    s.length = c.length;
    s.snag = c.valid ? Snag::kNoForm : Snag::kInvalid;
    s.code_point = c.valid ? c.code_point : 0;
  } else {
    s.length = static_cast<uint32_t>(UnitLength(p, n, direction));
  }
  return s;
}

// "0xFA 0x5C", or "0x5C" for a single byte.
std::string PairBytes(const uint8_t (&pair)[2]) {
  return HexBytes(std::string_view(reinterpret_cast<const char*>(pair), pair[1] != 0 ? 2 : 1));
}

// A byte as a message shows it: "'@'" for a printable ASCII character, else 0x80.
std::string ByteName(uint8_t b) {
  if (b > 0x20 && b < 0x7F) return std::string("'") + static_cast<char>(b) + "'";
  std::string out;
  AppendHexByte(out, b);
  return out;
}

std::string ReadApartText(const Snagged& s) {
  std::string first, second;
  AppendHexByte(first, s.sjis[0]);
  AppendHexByte(second, s.sjis[1]);
  std::string text = (s.code_point != 0 ? NameCharacter(s.code_point) : std::string("a character")) +
                     " is " + PairBytes(s.sjis) + " in Shift_JIS, and the library reads " + first +
                     " as a character of its own: " + second + " then ";
  switch (s.apart) {
    case Apart::kAlone:
      return text + "stands alone" + (s.sjis[1] < 0x7F ? ", as " + ByteName(s.sjis[1]) : "");
    case Apart::kEscapes:
      return text + "is a backslash, which escapes the byte after it";
    case Apart::kContinues:
      return text + "is a backslash at the end of the line, which continues the word";
    case Apart::kPairs:
      return text + "begins a double-byte character with the byte after it, " + ByteName(s.next);
    case Apart::kTakesEscape:
      return text + "takes the backslash after it for its second byte, and the backslash "
                    "escapes nothing";
    case Apart::kTakesContinuation:
      return text + "takes the backslash at the end of the line for its second byte, and the "
                    "word does not continue";
    case Apart::kCutShort:
      break;
  }
  return text + "begins a double-byte character that " +
         (s.next == 0 ? std::string("the end of the line cuts short")
                      : ByteName(s.next) + " cannot end");
}

std::string SnagText(std::string_view source, Direction direction, const Snagged& s) {
  std::string_view bytes = source.substr(s.offset, s.length);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  switch (s.snag) {
    case Snag::kNoForm:
      return NameCharacter(s.code_point) + " has no Shift_JIS form";
    case Snag::kYenSign:
      return NameCharacter(s.code_point) +
             " becomes the byte 0x5C, which the library reads as a backslash; write "
             "\xEF\xBF\xA5 (U+FFE5) for a yen sign";  // ￥
    case Snag::kReadApart:
      return ReadApartText(s);
    case Snag::kChangesBack:
      return NameCharacter(s.code_point) + ", written " + HexBytes(bytes) +
             ", converts back to " + PairBytes(s.sjis) +
             ", its other form in code page 932: converted to UTF-8 and back, the file "
             "changes here";
    case Snag::kInvalid:
      break;
  }
  if (direction == Direction::kToSjis) {
    if (p[0] >= 0xC2 && p[0] <= 0xF4) {
      return Bytes(bytes) + (bytes.size() == 1 ? " begins" : " begin") +
             " a UTF-8 character that is cut short";
    }
    return Bytes(bytes) + " cannot begin a UTF-8 character";
  }
  if (bytes.size() == 2) return Bytes(bytes) + " are not a Shift_JIS character";
  if (!IsCp932LeadByte(p[0])) return Bytes(bytes) + " is not a Shift_JIS character";
  std::string lead;
  AppendHexByte(lead, p[0]);
  std::string text = "broken double-byte character: ";
  size_t next = s.offset + 1;
  if (next == source.size()) return text + "the file ends after the lead byte " + lead;
  if (source[next] == '\n') return text + "the line ends after the lead byte " + lead;
  std::string follower;
  AppendHexByte(follower, static_cast<unsigned char>(source[next]));
  return text + "the lead byte " + lead + " is followed by " + follower +
         ", which cannot end a double-byte character";
}

// The kind of the problem that SnagText describes.
ProblemKind SnagKind(std::string_view source, Direction direction, const Snagged& s) {
  switch (s.snag) {
    case Snag::kNoForm:
      return ProblemKind::kNoShiftJisForm;
    case Snag::kYenSign:
      return ProblemKind::kYenSign;
    case Snag::kReadApart:
      return ProblemKind::kReadApart;
    case Snag::kChangesBack:
      return ProblemKind::kChangesBack;
    case Snag::kInvalid:
      break;
  }
  const auto lead = static_cast<unsigned char>(source[s.offset]);
  if (direction == Direction::kToSjis) {
    return lead >= 0xC2 && lead <= 0xF4 ? ProblemKind::kUtf8CutShort : ProblemKind::kNotUtf8;
  }
  if (s.length == 2 || !IsCp932LeadByte(lead)) return ProblemKind::kNotShiftJis;
  return ProblemKind::kBrokenCharacter;
}

// Walks the source to each snag in turn, counting lines and columns.
struct Position {
  std::string_view source;
  Direction direction;
  size_t at = 0;
  uint32_t line = 1;
  uint64_t column = 1;
};

Position StartPosition(std::string_view source, Direction direction) {
  Position p{source, direction};
  if (direction == Direction::kToSjis && BeginsWithBom(source)) p.at = kBomLength;
  return p;
}

void MoveTo(Position& p, uint64_t offset) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(p.source.data());
  while (p.at < offset && p.at < p.source.size()) {
    if (bytes[p.at] == '\n') {
      ++p.line;
      p.column = 1;
      ++p.at;
      continue;
    }
    p.at += UnitLength(bytes + p.at, p.source.size() - p.at, p.direction);
    ++p.column;
  }
}

bool IsError(Snag snag) { return snag == Snag::kNoForm || snag == Snag::kInvalid; }

// The end of the line at sjis[at]: a line feed, CR LF (which the library reads as one), or
// the end of the text.
bool AtLineEnd(std::string_view sjis, size_t at) {
  return at == sjis.size() || sjis[at] == '\n' ||
         (sjis[at] == '\r' && at + 1 < sjis.size() && sjis[at + 1] == '\n');
}

// The character of code page 932 that the pair makes, or 0 when it makes none.
uint32_t Cp932CodePoint(std::string_view pair) {
  Conversion c = Iconv(pair, Direction::kToUtf8, Unconverted::kSkipped);
  if (c.errors > 0 || c.bytes.empty()) return 0;
  Utf8Char u = DecodeUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
  return u.valid ? u.code_point : 0;
}

// Calls found(offset, snag) for each pair of code page 932 in the Shift_JIS text whose
// first byte is 0xF0-0xFC, outside comment lines, with what the library makes of its
// second byte (offset, length 2, the bytes, apart and next are set).
template <typename Found>
void FindReadApart(std::string_view sjis, Found found) {
  const auto* b = reinterpret_cast<const unsigned char*>(sjis.data());
  const size_t n = sjis.size();
  bool comment = n > 0 && b[0] == '#';
  for (size_t i = 0; i < n;) {
    if (b[i] == '\n') {
      comment = i + 1 < n && b[i + 1] == '#';
      ++i;
      continue;
    }
    size_t unit = UnitLength(b + i, n - i, Direction::kToUtf8);
    if (unit == 2 && b[i] >= 0xF0 && !comment) {
      Snagged s;
      s.offset = i;
      s.length = 2;
      s.snag = Snag::kReadApart;
      s.sjis[0] = b[i];
      s.sjis[1] = b[i + 1];
      const unsigned char t = b[i + 1];
      const size_t after = i + 2;
      if (t == '\\') {
        s.apart = AtLineEnd(sjis, after) ? Apart::kContinues : Apart::kEscapes;
      } else if (zop::IsSjisLeadByte(t)) {
        if (AtLineEnd(sjis, after)) {
          s.apart = Apart::kCutShort;
        } else if (!zop::IsSjisTrailByte(b[after])) {
          s.apart = Apart::kCutShort;
          s.next = b[after];
        } else if (b[after] == '\\') {
          s.apart = AtLineEnd(sjis, after + 1) ? Apart::kTakesContinuation : Apart::kTakesEscape;
        } else {
          s.apart = Apart::kPairs;
          s.next = b[after];
        }
      }
      found(s);
    }
    i += unit;
  }
}

// Whether some line that is not a comment, read as code page 932, holds bytes that are
// no character of it.
bool HoldsNonCp932OutsideComments(std::string_view bytes) {
  std::string lines;
  for (size_t begin = 0, end; begin < bytes.size(); begin = end) {
    end = bytes.find('\n', begin);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    if (bytes[begin] != '#') lines.append(bytes.substr(begin, end - begin));
  }
  return Iconv(lines, Direction::kToUtf8, Unconverted::kSkipped).errors > 0;
}

// path as one word for a POSIX shell: as it is when that is safe, else in double quotes,
// or in single quotes when it holds what double quotes do not protect; a path that
// begins with '-' gets "./" in front, so that it is not taken for an option.
std::string ShellWord(const std::string& path) {
  if (!path.empty() && path[0] == '-') return ShellWord("./" + path);
  auto plain = [](char c) {
    return zop::IsTagNameChar(c) || (c != 0 && std::strchr("./-+,:@%", c)) ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  if (!path.empty() && std::all_of(path.begin(), path.end(), plain)) return path;
  if (path.find_first_of("\"$`\\!") == std::string::npos) return '"' + path + '"';
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The name to suggest for the converted file: the same name with the extension .dic, or
// with .sjis.dic when it is a .dic already.
std::string ConvertedName(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  std::string stem = dot != std::string::npos && dot > base ? path.substr(0, dot) : path;
  std::string name = stem + ".dic";
  return name == path ? stem + ".sjis.dic" : name;
}

}  // namespace

Utf8Char DecodeUtf8(const unsigned char* p, size_t n) {
  unsigned char b = p[0];
  if (b < 0x80) return Utf8Char{1, b, true};
  uint32_t more = 0, cp = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the next byte
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2;
    cp = b & 0x0Fu;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3;
    cp = b & 0x07u;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return Utf8Char{1, 0, false};
  }
  for (uint32_t i = 1; i <= more; ++i) {
    if (i >= n || p[i] < low || p[i] > high) return Utf8Char{i, 0, false};
    unsigned char c = p[i];
    low = 0x80;
    high = 0xBF;
    cp = cp << 6 | (c & 0x3Fu);
  }
  return Utf8Char{more + 1, cp, true};
}

uint64_t Utf8Characters(std::string_view text, size_t begin, size_t end) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  uint64_t n = 0;
  for (size_t i = begin; i < end; ++n) i += std::max<uint32_t>(1, DecodeUtf8(p + i, end - i).length);
  return n;
}

Utf8Reading ReadAsUtf8(std::string_view bytes) {
  Utf8Reading r;
  r.bom = BeginsWithBom(bytes);
  if (r.bom) bytes.remove_prefix(kBomLength);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    Utf8Char c = DecodeUtf8(p + i, bytes.size() - i);
    if (!c.valid) {
      r.valid = false;
      break;
    }
    ++r.multibyte;
    if (c.code_point < 0xA0) ++r.c1_controls;
    i += c.length;
  }
  return r;
}

bool IsUtf8Dictionary(const Utf8Reading& reading, bool shows_broken, bool japanese_words) {
  if (!reading.valid) return false;
  return reading.bom || japanese_words ||
         (reading.multibyte > 1 && reading.c1_controls == 0 && shows_broken);
}

bool MostlyJapaneseWords(std::string_view bytes) {
  uint64_t japanese = 0, other = 0;
  std::string characters;  // the Japanese ones, to see that each has a Shift_JIS form
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t begin = 0, end; begin < bytes.size(); begin = end + 1) {
    end = std::min(bytes.find('\n', begin), bytes.size());
    if (begin == end || std::strchr("#*+-", bytes[begin])) continue;
    for (size_t i = begin; i < end;) {
      if (p[i] < 0x80) {
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r') ++other;
        ++i;
        continue;
      }
      Utf8Char c = DecodeUtf8(p + i, end - i);
      if (!c.valid || c.length != 3) return false;
      characters.append(bytes.substr(i, 3));
      ++japanese;
      i += c.length;
    }
  }
  return japanese > 0 && japanese >= other &&
         Iconv(characters, Direction::kToSjis, Unconverted::kSkipped).errors == 0;
}

bool NoteUtf8Dictionary(const std::string& path, std::string_view bytes,
                        std::vector<Problem>& problems) {
  auto broken = [](const Problem& p) { return p.kind == ProblemKind::kBrokenCharacter; };
  uint64_t broken_lines = 0;
  uint32_t first_line = 0, last_line = 0;
  for (const Problem& p : problems) {
    if (!broken(p) || (broken_lines > 0 && p.line == last_line)) continue;
    if (broken_lines++ == 0) first_line = p.line;
    last_line = p.line;
  }
  Utf8Reading reading = ReadAsUtf8(bytes);
  if (!reading.valid) return false;
  bool shows_broken = broken_lines > 0 || (reading.multibyte > 0 && !reading.bom &&
                                           HoldsNonCp932OutsideComments(bytes));
  if (!IsUtf8Dictionary(reading, shows_broken, !reading.bom && MostlyJapaneseWords(bytes))) {
    return false;
  }

  std::vector<Problem> noted;
  noted.reserve(problems.size() + 1);
  noted.push_back(Problem{
      1, Severity::kError, ProblemKind::kUtf8File,
      "the file is UTF-8, but the library reads Shift_JIS (code page 932) and would take its "
      "Japanese text for other characters; convert it with 'zopdic convert " +
          ShellWord(path) + " -o " + ShellWord(ConvertedName(path)) +
          "' (or check it as converted with 'zopdic check --from-utf8 " + ShellWord(path) + "')"});
  for (Problem& p : problems) {
    if (!broken(p)) {
      noted.push_back(std::move(p));
      continue;
    }
    if (p.line != first_line) continue;
    first_line = 0;  // the summary stands once, in the place of the first
    std::string text =
        broken_lines == 1 ? std::string(kBrokenCharacter) + "s on this line"
                          : std::string(kBrokenCharacter) + "s on " + std::to_string(broken_lines) +
                                " lines, from this one to line " + std::to_string(last_line);
    noted.push_back(Problem{p.line, Severity::kWarning, ProblemKind::kUtf8ReadAsShiftJis,
                            text + ": UTF-8 text read as Shift_JIS"});
  }
  problems = std::move(noted);
  return true;
}

namespace {

// The error snags of a conversion, in order, as the walks below step over them.
struct ErrorSnags {
  const std::vector<Snagged>& snags;
  size_t next = 0;
  // The error snag that begins at offset, or null.
  const Snagged* At(uint64_t offset) {
    while (next < snags.size() && (snags[next].offset < offset || !IsError(snags[next].snag))) {
      ++next;
    }
    return next < snags.size() && snags[next].offset == offset ? &snags[next] : nullptr;
  }
};

// The read-apart snags of a conversion to Shift_JIS, found in the converted text and
// placed in the source by walking both a character at a time: each character of the
// source is one character of the text, each error snag one substitute or nothing.
void AddConvertedReadApart(std::string_view source, Unconverted unconverted, Conversion& result) {
  std::vector<Snagged> found;
  FindReadApart(result.bytes, [&](const Snagged& s) { found.push_back(s); });
  if (found.empty()) return;
  const auto* src = reinterpret_cast<const unsigned char*>(source.data());
  const auto* out = reinterpret_cast<const unsigned char*>(result.bytes.data());
  ErrorSnags errors{result.snags};
  size_t at = BeginsWithBom(source) ? kBomLength : 0, to = 0;
  for (Snagged& s : found) {
    for (;;) {
      if (const Snagged* e = errors.At(at)) {
        at += e->length;
        to += unconverted == Unconverted::kSubstituted ? 2 : 0;
        continue;
      }
      if (to >= s.offset || at >= source.size()) break;
      at += DecodeUtf8(src + at, source.size() - at).length;
      to += UnitLength(out + to, result.bytes.size() - to, Direction::kToUtf8);
    }
    if (to != s.offset || at >= source.size()) continue;  // never, by Convert's promise
    Utf8Char c = DecodeUtf8(src + at, source.size() - at);
    s.offset = at;
    s.length = c.length;
    s.code_point = c.code_point;
    result.snags.push_back(s);
  }
}

// The characters of a conversion from Shift_JIS that convert back to other bytes: the
// text converted back, and both walked a character at a time.
void AddChangesBack(std::string_view source, Unconverted unconverted, Conversion& result) {
  Conversion back = Iconv(result.bytes, Direction::kToSjis, unconverted);
  if (back.bytes == source) return;
  const auto* src = reinterpret_cast<const unsigned char*>(source.data());
  const auto* bck = reinterpret_cast<const unsigned char*>(back.bytes.data());
  ErrorSnags errors{result.snags};
  std::vector<Snagged> changed;
  for (size_t at = 0, to = 0; at < source.size() && to < back.bytes.size();) {
    if (const Snagged* e = errors.At(at)) {
      at += e->length;
      to += unconverted == Unconverted::kSubstituted ? 2 : 0;
      continue;
    }
    size_t a = UnitLength(src + at, source.size() - at, Direction::kToUtf8);
    size_t b = UnitLength(bck + to, back.bytes.size() - to, Direction::kToUtf8);
    if (source.substr(at, a) != std::string_view(back.bytes).substr(to, b)) {
      Snagged s;
      s.offset = at;
      s.length = static_cast<uint32_t>(a);
      s.snag = Snag::kChangesBack;
      s.code_point = Cp932CodePoint(source.substr(at, a));
      s.sjis[0] = bck[to];
      s.sjis[1] = b == 2 ? bck[to + 1] : 0;
      changed.push_back(s);
    }
    at += a;
    to += b;
  }
  result.snags.insert(result.snags.end(), changed.begin(), changed.end());
}

}  // namespace

std::vector<Snagged> ReadApartPlaces(std::string_view sjis) {
  std::vector<Snagged> places;
  FindReadApart(sjis, [&](Snagged s) {
    s.code_point = Cp932CodePoint(sjis.substr(s.offset, 2));
    places.push_back(s);
  });
  return places;
}

namespace {

Conversion Iconv(std::string_view source, Direction direction, Unconverted unconverted) {
  Conversion result;
  const bool to_sjis = direction == Direction::kToSjis;
  iconv_t cd = to_sjis ? iconv_open("CP932", "UTF-8") : iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    result.converter_missing = true;
    return result;
  }
  size_t at = to_sjis && BeginsWithBom(source) ? kBomLength : 0;
  std::string& out = result.bytes;
  out.resize(std::max<size_t>(64, source.size() + source.size() / 2));
  size_t used = 0;
  while (at < source.size()) {
    char* in = const_cast<char*>(source.data() + at);
    size_t in_left = source.size() - at;
    char* dst = out.data() + used;
    size_t room = out.size() - used;
    size_t rc = iconv(cd, &in, &in_left, &dst, &room);
    int error = errno;
    used = out.size() - room;
    at = source.size() - in_left;
    if (rc != static_cast<size_t>(-1)) break;
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    Snagged s = Refused(source, at, direction);  // EILSEQ, or EINVAL at the very end
    result.snags.push_back(s);
    ++result.errors;
    at += s.length;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (unconverted == Unconverted::kSubstituted) {
      std::string_view mark = to_sjis ? kSjisSubstitute : kUtf8Substitute;
      if (out.size() - used < mark.size()) out.resize(out.size() * 2);
      out.replace(used, mark.size(), mark);
      used += mark.size();
    }
  }
  iconv_close(cd);
  out.resize(used);
  return result;
}

}  // namespace

Conversion Convert(std::string_view source, Direction direction, Unconverted unconverted) {
  Conversion result = Iconv(source, direction, unconverted);
  if (result.converter_missing) return result;
  const bool to_sjis = direction == Direction::kToSjis;
  if (to_sjis) {
    AddConvertedReadApart(source, unconverted, result);
  } else {
    FindReadApart(source, [&](Snagged s) {
      s.code_point = Cp932CodePoint(source.substr(s.offset, 2));
      result.snags.push_back(s);
    });
    AddChangesBack(source, unconverted, result);
  }
  if (to_sjis) {  // the yen sign converts, but not to what the author means
    constexpr std::string_view kYen = "\xC2\xA5";
    for (size_t i = source.find(kYen); i != std::string_view::npos; i = source.find(kYen, i + 2)) {
      result.snags.push_back(Snagged{i, 2, 0xA5, Snag::kYenSign});
    }
  }
  std::stable_sort(result.snags.begin(), result.snags.end(),
                   [](const Snagged& a, const Snagged& b) { return a.offset < b.offset; });
  return result;
}

std::string DescribeSnags(std::string_view path, std::string_view source, Direction direction,
                          const std::vector<Snagged>& snags) {
  std::string out;
  Position pos = StartPosition(source, direction);
  for (const Snagged& s : snags) {
    MoveTo(pos, s.offset);
    out += path;
    out += ':' + std::to_string(pos.line) + ':' + std::to_string(pos.column) + ": ";
    out += IsError(s.snag) ? "error: " : "warning: ";
    out += SnagText(source, direction, s);
    out += '\n';
  }
  return out;
}

void AddSnagProblems(std::string_view source, Direction direction,
                     const std::vector<Snagged>& snags, std::vector<Problem>& problems) {
  Position pos = StartPosition(source, direction);
  for (const Snagged& s : snags) {
    MoveTo(pos, s.offset);
    Problem p{pos.line, IsError(s.snag) ? Severity::kError : Severity::kWarning,
              SnagKind(source, direction, s), SnagText(source, direction, s)};
    p.column = static_cast<uint32_t>(std::min<uint64_t>(pos.column, UINT32_MAX));
    problems.push_back(std::move(p));
  }
}

}  // namespace zopdic
