// utf8.cpp -- UTF-8 recognised by its own rules, converted by iconv(3), reported by hand.
// A conversion restarts after each place that iconv refuses, so one run reports them all.
#include "utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "text.h"

namespace zopdic {
namespace {

// Decides whether a text is UTF-8, converts between UTF-8 and code page 932, and words the reports
// about what did not convert. One decoder underlies the recognition, the measuring of a refused
// place and the counting of columns, so the three agree on where a character ends. Convert records
// snags as byte offsets into the source, sorted, and the reporting functions turn these into lines
// and columns in a single forward walk, which works only with that same source, direction and
// order. NoteUtf8Dictionary joins the two halves: where check's problems show no broken character,
// it may run a trial conversion to settle the question.
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr size_t kBomLength = 3;
constexpr char kUtf8Substitute[] = "\xE3\x80\x93";  // 〓 (U+3013)

// A text shorter than the mark gives a shorter substr, which compares unequal, so an empty text
// needs no test of its own.
bool BeginsWithBom(std::string_view bytes) { return bytes.substr(0, kBomLength) == kBom; }

void AppendHexByte(std::string& out, unsigned char b) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += "0x";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

std::string Bytes(std::string_view bytes) {
  std::string out = bytes.size() == 1 ? "the byte " : "the bytes ";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ' ';
    AppendHexByte(out, static_cast<unsigned char>(bytes[i]));
  }
  return out;
}

// The reverse of DecodeUtf8, without its checks: cp must be a code point that may be encoded.
// U+3013 takes the third branch: 0xE0 | 3, 0x80 | 0 and 0x80 | 0x13 give E3 80 93.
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
  // Room enough for any 32-bit value: "U+", at most eight digits and the terminating zero make 11.
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  std::string out = code;
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return out + " (a control character)";
  // Zero-width characters, direction controls and line separators. Printed raw, they would leave
  // the brackets looking empty, or reorder or break the line of the report.
  if (cp == 0xFEFF || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
      (cp >= 0x2060 && cp <= 0x206F)) {
    return out + " (an invisible character)";
  }
  out += " (";
  AppendUtf8Char(out, cp);
  return out + ")";
}

// Code page 932 as iconv reads it: its lead bytes include the user-defined rows and the
// IBM extensions (0xF0-0xFC), which the library's own byte classes leave out.
bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// 0x7F is no trail byte, and neither is anything below 0x40, so a line feed is never taken as the
// second half of a pair.
bool IsCp932Trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The bytes that one character or one refused place takes at the start of the n bytes at
// p, in the source encoding; each counts one column.
size_t UnitLength(const unsigned char* p, size_t n, Direction direction) {
  if (direction == Direction::kToSjis) return DecodeUtf8(p, n).length;
  return n >= 2 && IsCp932Lead(p[0]) && IsCp932Trail(p[1]) ? 2 : 1;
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
    // A character that decodes well was refused because the target lacks it; otherwise the bytes
    // themselves are at fault.
    s.snag = c.valid ? Snag::kNoForm : Snag::kInvalid;
    s.code_point = c.valid ? c.code_point : 0;
  } else {
    // The snag stays at its default, kInvalid: from this side no code point is worked out, so a
    // pair without a character is reported by its bytes.
    s.length = static_cast<uint32_t>(UnitLength(p, n, direction));
  }
  return s;
}

// Takes the same source that was converted, because the text for a broken pair also looks at the
// byte after the snag, which is not part of its length.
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
    case Snag::kInvalid:
      break;
  }
  if (direction == Direction::kToSjis) {
    // These bytes can begin a UTF-8 character, so what is missing is its continuation. E3 81
    // before an "A" is reported as two bytes cut short, while a lone 0x81 falls through to the
    // other text.
    if (p[0] >= 0xC2 && p[0] <= 0xF4) {
      return Bytes(bytes) + (bytes.size() == 1 ? " begins" : " begin") +
             " a UTF-8 character that is cut short";
    }
    return Bytes(bytes) + " cannot begin a UTF-8 character";
  }
  if (bytes.size() == 2) return Bytes(bytes) + " are not a Shift_JIS character";
  // From here the snag is a single byte. A lead byte got length 1 because no valid trail byte
  // follows it, and the rest tells the three ways apart; the end of the file is tested first so
  // that source[next] exists.
  if (!IsCp932Lead(p[0])) return Bytes(bytes) + " is not a Shift_JIS character";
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

bool IsError(Snag snag) { return snag != Snag::kYenSign; }

// Whether some line that is not a comment, read as code page 932, holds bytes that are
// no character of it.
bool HoldsNonCp932OutsideComments(std::string_view bytes) {
  std::string lines;
  for (size_t begin = 0, end; begin < bytes.size(); begin = end) {
    end = bytes.find('\n', begin);
    // The line feed stays with its line. Without it, a lead byte at the end of one line could pair
    // with the first byte of the next line that is kept, and the break would go unnoticed.
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    if (bytes[begin] != '#') lines.append(bytes.substr(begin, end - begin));
  }
  return Convert(lines, Direction::kToUtf8).errors > 0;
}

// path as one word for a POSIX shell: as it is when that is safe, else in double quotes,
// or in single quotes when it holds what double quotes do not protect; a path that
// begins with '-' gets "./" in front, so that it is not taken for an option.
std::string ShellWord(const std::string& path) {
  // Recurses once at most, as the new path begins with a dot.
  if (!path.empty() && path[0] == '-') return ShellWord("./" + path);
  auto plain = [](char c) {
    // strchr also finds the terminating zero of its list, so a zero byte has to be excluded first.
    return zop::IsTagNameChar(c) || (c != 0 && std::strchr("./-+,:@%", c)) ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  if (!path.empty() && std::all_of(path.begin(), path.end(), plain)) return path;
  if (path.find_first_of("\"$`\\!") == std::string::npos) return '"' + path + '"';
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes: the word is closed, an escaped quote
  // added and the word opened again, so it's$ becomes 'it'\''s$'.
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The name to suggest for the converted file: the same name with the extension .dic, or
// with .sjis.dic when it is a .dic already.
std::string ConvertedName(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // The dot must come after the first character of the file name: a dot in a directory or at the
  // start of a hidden file begins no extension. So a.b/words gives a.b/words.dic, words.txt gives
  // words.dic, and words.dic gives words.sjis.dic.
  std::string stem = dot != std::string::npos && dot > base ? path.substr(0, dot) : path;
  std::string name = stem + ".dic";
  return name == path ? stem + ".sjis.dic" : name;
}

}  // namespace

// The first byte fixes the number of bytes to follow and, for some values, a narrower range for
// the second; each further byte adds six bits. E3 80 93 starts with 3, then makes 0xC0, then
// 0x3013.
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
    // A continuation byte without a start, 0xC0 and 0xC1, which could only begin overlong forms,
    // and 0xF5 and above.
    return Utf8Char{1, 0, false};
  }
  for (uint32_t i = 1; i <= more; ++i) {
    // i is the number of bytes that still fitted, so the offending byte is left to be read afresh:
    // E3 81 41 gives length 2, and the 0x41 is then a character of its own.
    if (i >= n || p[i] < low || p[i] > high) return Utf8Char{i, 0, false};
    unsigned char c = p[i];
    // The narrowed range holds for the second byte only.
    low = 0x80;
    high = 0xBF;
    cp = cp << 6 | (c & 0x3Fu);
  }
  return Utf8Char{more + 1, cp, true};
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
    // A multi-byte character that decodes as valid is at least U+0080, so this one comparison
    // picks out exactly the C1 controls.
    if (c.code_point < 0xA0) ++r.c1_controls;
    i += c.length;
  }
  return r;
}

bool IsUtf8Dictionary(const Utf8Reading& reading, bool shows_broken) {
  if (!reading.valid) return false;
  return reading.bom || (reading.multibyte > 1 && reading.c1_controls == 0 && shows_broken);
}

bool NoteUtf8Dictionary(const std::string& path, std::string_view bytes,
                        std::vector<Problem>& problems) {
  auto broken = [](const Problem& p) { return p.text.rfind(kBrokenCharacter, 0) == 0; };
  uint64_t broken_lines = 0;
  uint32_t first_line = 0, last_line = 0;
  for (const Problem& p : problems) {
    if (!broken(p) || (broken_lines > 0 && p.line == last_line)) continue;
    if (broken_lines++ == 0) first_line = p.line;
    last_line = p.line;
  }
  Utf8Reading reading = ReadAsUtf8(bytes);
  if (!reading.valid) return false;
  // The trial conversion costs a pass over the text, so it runs only when the warnings have not
  // settled the matter and there is no mark, which would decide it alone.
  bool shows_broken = broken_lines > 0 || (reading.multibyte > 0 && !reading.bom &&
                                           HoldsNonCp932OutsideComments(bytes));
  if (!IsUtf8Dictionary(reading, shows_broken)) return false;

  std::vector<Problem> noted;
  noted.reserve(problems.size() + 1);
  noted.push_back(Problem{
      1, Severity::kError,
      "the file is UTF-8, but the library reads Shift_JIS (code page 932) and would take its "
      "Japanese text for other characters; convert it with 'zopdic convert " +
          ShellWord(path) + " -o " + ShellWord(ConvertedName(path)) +
          "' (or check it as converted with 'zopdic check --from-utf8 " + ShellWord(path) + "')"});
  // No return of false comes after this point, so the problems may be moved from.
  for (Problem& p : problems) {
    if (!broken(p)) {
      noted.push_back(std::move(p));
      continue;
    }
    if (p.line != first_line) continue;
    // Line numbers count from 1, so 0 matches no later warning and the remaining ones are dropped.
    first_line = 0;  // the summary stands once, in the place of the first
    std::string text =
        broken_lines == 1 ? std::string(kBrokenCharacter) + "s on this line"
                          : std::string(kBrokenCharacter) + "s on " + std::to_string(broken_lines) +
                                " lines, from this one to line " + std::to_string(last_line);
    noted.push_back(Problem{p.line, Severity::kWarning, text + ": UTF-8 text read as Shift_JIS"});
  }
  problems = std::move(noted);
  return true;
}

Conversion Convert(std::string_view source, Direction direction, Unconverted unconverted) {
  Conversion result;
  const bool to_sjis = direction == Direction::kToSjis;
  iconv_t cd = to_sjis ? iconv_open("CP932", "UTF-8") : iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // The result then has no bytes and no errors either, so a caller must look at this flag before
    // it takes zero errors for success.
    result.converter_missing = true;
    return result;
  }
  size_t at = to_sjis && BeginsWithBom(source) ? kBomLength : 0;
  std::string& out = result.bytes;
  // A first guess: a double-byte character grows from two bytes to three, but a half-width
  // katakana from one to three, so the buffer may still have to grow below.
  out.resize(std::max<size_t>(64, source.size() + source.size() / 2));
  size_t used = 0;
  while (at < source.size()) {
    char* in = const_cast<char*>(source.data() + at);
    size_t in_left = source.size() - at;
    // Worked out anew on each round, because a resize may have moved the buffer.
    char* dst = out.data() + used;
    size_t room = out.size() - used;
    size_t rc = iconv(cd, &in, &in_left, &dst, &room);
    int error = errno;
    // iconv keeps what it converted before it stopped, so both positions are brought up to date
    // before the outcome is looked at.
    used = out.size() - room;
    at = source.size() - in_left;
    if (rc != static_cast<size_t>(-1)) break;
    if (error == E2BIG) {
      // A full buffer is no snag: the conversion resumes where it stopped, with more room.
      out.resize(out.size() * 2);
      continue;
    }
    Snagged s = Refused(source, at, direction);  // EILSEQ, or EINVAL at the very end
    result.snags.push_back(s);
    ++result.errors;
    at += s.length;
    // Puts the converter back into its initial state, so that nothing of the refused place affects
    // what follows.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (unconverted == Unconverted::kSubstituted) {
      std::string_view mark = to_sjis ? kSjisSubstitute : kUtf8Substitute;
      if (out.size() - used < mark.size()) out.resize(out.size() * 2);
      // Overwrites as many bytes as it inserts, so the size of the buffer, from which used is
      // worked out, does not change.
      out.replace(used, mark.size(), mark);
      used += mark.size();
    }
  }
  iconv_close(cd);
  out.resize(used);
  if (to_sjis) {  // the yen sign converts, but not to what the author means
    constexpr std::string_view kYen = "\xC2\xA5";
    // A plain byte search is enough: 0xC2 is never a continuation byte, so the pair cannot lie
    // across two characters.
    for (size_t i = source.find(kYen); i != std::string_view::npos; i = source.find(kYen, i + 2)) {
      result.snags.push_back(Snagged{i, 2, 0xA5, Snag::kYenSign});
    }
    // The yen signs were added behind the errors; the walk over the source needs both in one
    // order. They are not counted in errors.
    std::stable_sort(result.snags.begin(), result.snags.end(),
                     [](const Snagged& a, const Snagged& b) { return a.offset < b.offset; });
  }
  return result;
}

std::string DescribeSnags(std::string_view path, std::string_view source, Direction direction,
                          const std::vector<Snagged>& snags) {
  std::string out;
  // One position serves all the snags, so the source is walked once and not again from the start
  // for each.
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
              SnagText(source, direction, s)};
    // The walk counts in 64 bits and a problem holds 32, so a column beyond that stays at the
    // largest value instead of wrapping round.
    p.column = static_cast<uint32_t>(std::min<uint64_t>(pos.column, UINT32_MAX));
    problems.push_back(std::move(p));
  }
}

}  // namespace zopdic
