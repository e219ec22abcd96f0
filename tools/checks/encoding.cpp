// encoding.cpp -- UTF-8 recognised by its own rules, and the reports of a conversion's
// places, written by hand; dictionary files read and converted in memory.
#include "checks/encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text.h"
#include "text/cp932.h"
#include "text/stray.h"

namespace zopdic {
namespace {

// Writes two upper-case digits, high half first: for 0x5C the indexes are 5 and 12, which give
// "0x5C". The parameter is unsigned so that a byte from 0x80 up cannot turn negative and index
// before the table; callers that hold plain char cast it first.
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
    // The space goes before each byte but the first, so one byte gives no trailing space and an
    // empty view gives an empty string.
    if (i > 0) out += ' ';
    AppendHexByte(out, static_cast<unsigned char>(bytes[i]));
  }
  return out;
}

// "U+1F600 (😀)": the character itself, unless a terminal would not show it.
std::string NameCharacter(uint32_t cp) {
  char code[16];
  // %04X pads to at least four digits, so 0xA5 becomes U+00A5, while a longer value such as
  // 0x1F600 keeps its five. Even eight digits with "U+" and the ending null fit in the 16 bytes.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  std::string out = code;
  // The C0 controls, DEL and the C1 controls (0x80 to 0x9F) are named by number only: written raw,
  // they could move the cursor or break the one-line message.
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
    return Phrase(N_("%1$s (a control character)"), {out});
  }
  // Zero-width characters, line separators and direction marks would show as nothing or would
  // reorder the text around them, so the message says what they are instead of printing them.
  if (cp == 0xFEFF || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
      (cp >= 0x2060 && cp <= 0x206F)) {
    return Phrase(N_("%1$s (an invisible character)"), {out});
  }
  out += " (";
  AppendUtf8Char(out, cp);
  return out + ")";
}

// "0xFA 0x5C", or "0x5C" for a single byte.
std::string PairBytes(const uint8_t (&pair)[2]) {
  // A second byte of 0 marks a single-byte form, since no Shift_JIS pair ends in 0; {0x5C, 0}
  // therefore gives a view of length 1.
  return HexBytes(std::string_view(reinterpret_cast<const char*>(pair), pair[1] != 0 ? 2 : 1));
}

// A byte as a message shows it: "'@'" for a printable ASCII character, else 0x80.
std::string ByteName(uint8_t b) {
  // The space (0x20) falls outside the range and is shown as 0x20, because a quoted blank is hard
  // to read.
  if (b > 0x20 && b < 0x7F) return std::string("'") + static_cast<char>(b) + "'";
  std::string out;
  AppendHexByte(out, b);
  return out;
}

// A message and its arguments.
struct Worded {
  // Holds the untranslated text: DescribeSnags translates it when it writes the line, and a
  // Problem stores it as it is. Only the pointer is kept, so it has to point to text that outlives
  // this struct, such as a literal.
  const char* format;
  MessageArgs args;
};

// Builds the text for a pair whose first byte the library takes alone. Arguments 1 to 4 are the
// same for every outcome: the character, its pair, the first byte and the second byte. A fifth is
// pushed just in the cases whose format has %5$s, so a changed format must keep its arguments in
// step.
Worded ReadApartText(const Snagged& s) {
  std::string first, second;
  AppendHexByte(first, s.sjis[0]);
  AppendHexByte(second, s.sjis[1]);
  // A code point of 0 means that the character is not known, and the sentence then starts with a
  // general phrase.
  MessageArgs args{s.code_point != 0 ? NameCharacter(s.code_point) : Phrase(N_("a character")),
                   PairBytes(s.sjis), first, second};
  switch (s.apart) {
    case Apart::kAlone:
      // From 0x7F up the second byte is not printable ASCII, so the hexadecimal form in %4$s says
      // enough. Below that the reader would see an ordinary character: for 0x40 the other text
      // adds '@'.
      if (s.sjis[1] >= 0x7F) {
        return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its "
                "own: %4$s then stands alone"),
                args};
      }
      args.push_back(ByteName(s.sjis[1]));
      return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its own: "
              "%4$s then stands alone, as %5$s"),
              args};
    case Apart::kEscapes:
      return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its own: "
              "%4$s then is a backslash, which escapes the byte after it"),
              args};
    case Apart::kContinues:
      return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its own: "
              "%4$s then is a backslash at the end of the line, which continues the word"),
              args};
    case Apart::kPairs:
      args.push_back(ByteName(s.next));
      return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its own: "
              "%4$s then begins a double-byte character with the byte after it, %5$s"),
              args};
    case Apart::kTakesEscape:
      return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its own: "
              "%4$s then takes the backslash after it for its second byte, and the backslash "
              "escapes nothing"),
              args};
    case Apart::kTakesContinuation:
      return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its own: "
              "%4$s then takes the backslash at the end of the line for its second byte, and "
              "the word does not continue"),
              args};
    // Leaves the switch for the two texts below, which differ by whether a byte follows on the
    // line.
    case Apart::kCutShort:
      break;
  }
  // Here next is 0 when the line ends after the pair, so there is no byte to name.
  if (s.next == 0) {
    return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its own: "
            "%4$s then begins a double-byte character that the end of the line cuts short"),
            args};
  }
  args.push_back(ByteName(s.next));
  return {N_("%1$s is %2$s in Shift_JIS, and the library reads %3$s as a character of its own: %4$s "
          "then begins a double-byte character that %5$s cannot end"),
          args};
}

// A byte of text/stray.h, its warning; a lead byte without its second one when no row
// has the byte.
Worded StrayByteText(uint8_t byte, uint32_t windows) {
  std::string b, c;
  AppendHexByte(b, byte);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(windows));
  const StrayByte* row = FindStrayByte(byte);
  // Without a row there is no code point to show: windows is ignored and the general text for a
  // lone lead byte takes the byte alone.
  if (row == nullptr) return {LoneLeadByte().format, {b}};
  return {row->format, {b, code}};
}

// Picks the message for one snag. The snags with a meaning of their own return from the switch;
// kInvalid goes on below, where the direction tells which encoding the source was meant to be in
// and the first byte tells how it fails. SnagKind makes the same choices in the same order, so a
// branch changed here has to change there too.
Worded SnagText(std::string_view source, Direction direction, const Snagged& s) {
  std::string_view bytes = source.substr(s.offset, s.length);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const bool one = bytes.size() == 1;
  switch (s.snag) {
    case Snag::kNoForm:
      return {N_("%1$s has no Shift_JIS form"), {NameCharacter(s.code_point)}};
    case Snag::kYenSign:
      return {N_("%1$s becomes the byte 0x5C, which the library reads as a backslash; write "
              "\xEF\xBF\xA5 (U+FFE5) for a yen sign"),  // ￥
              {NameCharacter(s.code_point)}};
    case Snag::kReadApart:
      return ReadApartText(s);
    case Snag::kChangesBack:
      // The snag is told from the side the reader starts on. Towards Shift_JIS it is the character
      // that changes, so both characters are named; towards UTF-8 the character stays and its
      // bytes change, so both byte forms are named.
      if (direction == Direction::kToSjis) {
        return {N_("%1$s becomes %2$s in Shift_JIS, which reads back as %3$s: converted back to "
                "UTF-8 (by zopdic convert --to-utf8, in Notepad or in an editor), the text shows "
                "another character here"),
                {NameCharacter(s.code_point), PairBytes(s.sjis), NameCharacter(s.becomes)}};
      }
      return {N_("%1$s, written %2$s, converts back to %3$s, its other form in code page 932: "
              "converted to UTF-8 and back, the file changes here"),
              {NameCharacter(s.code_point), HexBytes(bytes), PairBytes(s.sjis)}};
    case Snag::kStrayByte:
      return StrayByteText(s.sjis[0], s.code_point);
    case Snag::kInvalid:
      break;
  }
  if (direction == Direction::kToSjis) {
    // 0xC2 to 0xF4 are the bytes that can begin a multi-byte UTF-8 character. 0x80 to 0xBF only
    // continue one, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 up would pass
    // U+10FFFF. So E3 81 without a third byte is "cut short", while a lone 0x81 "cannot begin" a
    // character.
    if (p[0] >= 0xC2 && p[0] <= 0xF4) {
      return {one ? N_("the byte %1$s begins a UTF-8 character that is cut short")
                  : N_("the bytes %1$s begin a UTF-8 character that is cut short"),
              {HexBytes(bytes)}};
    }
    return {one ? N_("the byte %1$s cannot begin a UTF-8 character")
                : N_("the bytes %1$s cannot begin a UTF-8 character"),
            {HexBytes(bytes)}};
  }
  // Two bytes together are a pair without a character, which is different from a lead byte whose
  // follower does not fit; this has to be tested before the lead byte, which such a pair may also
  // have.
  if (bytes.size() == 2) return {N_("the bytes %1$s are not a Shift_JIS character"), {HexBytes(bytes)}};
  if (!IsCp932LeadByte(p[0])) {
    return {one ? N_("the byte %1$s is not a Shift_JIS character")
                : N_("the bytes %1$s is not a Shift_JIS character"),
            {HexBytes(bytes)}};
  }
  std::string lead;
  AppendHexByte(lead, p[0]);
  // What remains is a lead byte on its own. The byte after it lies outside the snag, so it is
  // looked up in the whole source, and the end of the source has to be ruled out before that byte
  // is read.
  size_t next = s.offset + 1;
  if (next == source.size()) {
    return {N_("broken double-byte character: the file ends after the lead byte %1$s"), {lead}};
  }
  if (source[next] == '\n') {
    return {N_("broken double-byte character: the line ends after the lead byte %1$s"), {lead}};
  }
  std::string follower;
  AppendHexByte(follower, static_cast<unsigned char>(source[next]));
  return {N_("broken double-byte character: the lead byte %1$s is followed by %2$s, which cannot "
          "end a double-byte character"),
          {lead, follower}};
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
    case Snag::kStrayByte:
      return ProblemKind::kStrayByte;
    case Snag::kInvalid:
      break;
  }
  // Only kInvalid gets here. The tests follow those of SnagText: towards UTF-8, a lone 0x81 before
  // a line feed has length 1 and is a lead byte, so it is kBrokenCharacter, while any snag of two
  // bytes is kNotShiftJis.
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
  // Starting after the mark keeps it out of the count, so the first visible character is in column
  // 1.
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
    // Steps by whole units of the source's encoding, so a character of several bytes adds one
    // column. Stepping by bytes would also mistake the second byte of a pair for a character.
    p.at += UnitLength(bytes + p.at, p.source.size() - p.at, p.direction);
    ++p.column;
  }
}

// Whether some line that is not a comment, read as code page 932, holds bytes that are
// no character of it.
bool HoldsNonCp932OutsideComments(std::string_view bytes) {
  std::string lines;
  for (size_t begin = 0, end; begin < bytes.size(); begin = end) {
    end = bytes.find('\n', begin);
    // The line feed stays with its line. Without it, a lead byte at the end of one line could pair
    // with the first byte of the next once the lines are joined. A last line without a line feed
    // ends at the end of the bytes.
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    if (bytes[begin] != '#') lines.append(bytes.substr(begin, end - begin));
  }
  return ConversionErrors(lines, Direction::kToUtf8) > 0;
}

// path as one word for a POSIX shell: as it is when that is safe, else in double quotes,
// or in single quotes when it holds what double quotes do not protect; a path that
// begins with '-' gets "./" in front, so that it is not taken for an option.
std::string ShellWord(const std::string& path) {
  // The call repeats at most once, since the new path begins with a dot: "-a.dic" becomes
  // "./-a.dic".
  if (!path.empty() && path[0] == '-') return ShellWord("./" + path);
  auto plain = [](char c) {
    // The test for 0 comes first because strchr also finds the null that ends its string, which
    // would let a null byte pass as plain.
    return zop::IsTagNameChar(c) || (c != 0 && std::strchr("./-+,:@%", c)) ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  if (!path.empty() && std::all_of(path.begin(), path.end(), plain)) return path;
  // Inside double quotes a shell still acts on these characters. A blank or a single quote needs
  // no more than double quotes, and an empty path comes here too and gives "".
  if (path.find_first_of("\"$`\\!") == std::string::npos) return '"' + path + '"';
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so each single quote in the path closes the
  // string, adds an escaped quote and opens it again: a'$b becomes 'a'\''$b'.
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The name to suggest for the converted file: the same name with the extension .dic, or
// with .sjis.dic when it is a .dic already.
std::string ConvertedName(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  // The dot counts as the start of an extension only after the first character of the file name.
  // In "my.d/words" it belongs to the directory, giving "my.d/words.dic"; a leading dot as in
  // ".words" is part of the name.
  std::string stem = dot != std::string::npos && dot > base ? path.substr(0, dot) : path;
  std::string name = stem + ".dic";
  // The suggested output must differ from the input, or the command would name one file for both:
  // "a.txt" gives "a.dic", but "a.dic" gives "a.sjis.dic".
  return name == path ? stem + ".sjis.dic" : name;
}

}  // namespace

Problem StrayByteProblem(uint8_t byte) {
  const StrayByte* row = FindStrayByte(byte);
  // The 0 for a byte without a row is never printed, since StrayByteText then leaves the code
  // point out.
  Worded w = StrayByteText(byte, row != nullptr ? row->windows : 0);
  return Problem{0, Severity::kWarning, ProblemKind::kStrayByte, w.format, std::move(w.args)};
}

bool IsUtf8Dictionary(const Utf8Reading& reading, bool shows_broken, bool japanese_words) {
  // Validity comes before everything else: even a byte order mark does not make up for one invalid
  // sequence.
  if (!reading.valid) return false;
  return reading.bom || japanese_words ||
         (reading.multibyte > 1 && reading.c1_controls == 0 && shows_broken);
}

bool MostlyJapaneseWords(std::string_view bytes) {
  uint64_t japanese = 0, other = 0;
  std::string characters;  // the Japanese ones, to see that each has a Shift_JIS form
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t begin = 0, end; begin < bytes.size(); begin = end + 1) {
    // With no further line feed, find returns npos, which min turns into the end of the text, so
    // the last line is read as well.
    end = std::min(bytes.find('\n', begin), bytes.size());
    if (begin == end || std::strchr("#*+-", bytes[begin])) continue;
    for (size_t i = begin; i < end;) {
      if (p[i] < 0x80) {
        // Blanks and the carriage return are left out of the count, so indentation and CRLF line
        // ends do not weigh against the Japanese characters.
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r') ++other;
        ++i;
        continue;
      }
      Utf8Char c = DecodeUtf8(p + i, end - i);
      // One invalid sequence or one character of two or four bytes settles the answer for the
      // whole text, whatever the counts so far.
      if (!c.valid || c.length != 3) return false;
      characters.append(bytes.substr(i, 3));
      ++japanese;
      i += c.length;
    }
  }
  // The first test is needed because a text without words has 0 >= 0. Two Japanese characters
  // beside "ab" pass with 2 >= 2, and beside "abc" they fail. The conversion runs last, only when
  // the counts already agree.
  return japanese > 0 && japanese >= other &&
         ConversionErrors(characters, Direction::kToSjis) == 0;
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
  // The scan of the text is needed only when check has reported no broken character, and a byte
  // order mark settles the matter without it.
  bool shows_broken = broken_lines > 0 || (reading.multibyte > 0 && !reading.bom &&
                                           HoldsNonCp932OutsideComments(bytes));
  if (!IsUtf8Dictionary(reading, shows_broken, !reading.bom && MostlyJapaneseWords(bytes))) {
    return false;
  }

  // The new list is built apart and swapped in at the end; each return above this point leaves
  // problems as the caller passed it.
  std::vector<Problem> noted;
  noted.reserve(problems.size() + 1);
  AddProblem(noted, 1, Severity::kError, ProblemKind::kUtf8File,
             N_("the file is UTF-8, but the library reads Shift_JIS (code page 932) and would take "
             "its Japanese text for other characters; convert it with 'zopdic convert %1$s -o "
             "%2$s' (or check it as converted with 'zopdic check --from-utf8 %1$s')"),
             {ShellWord(path), ShellWord(ConvertedName(path))});
  for (Problem& p : problems) {
    if (!broken(p)) {
      noted.push_back(std::move(p));
      continue;
    }
    // Broken characters on later lines are dropped, as the summary already counts them. Setting
    // first_line to 0 below drops further ones on the first line too, since lines count from 1.
    if (p.line != first_line) continue;
    first_line = 0;  // the summary stands once, in the place of the first
    if (broken_lines == 1) {
      AddProblem(noted, p.line, Severity::kWarning, ProblemKind::kUtf8ReadAsShiftJis,
                 N_("broken double-byte characters on this line: UTF-8 text read as Shift_JIS"));
    } else {
      AddProblem(noted, p.line, Severity::kWarning, ProblemKind::kUtf8ReadAsShiftJis,
                 N_("broken double-byte characters on %1$s lines, from this one to line %2$s: UTF-8 "
                 "text read as Shift_JIS"),
                 {std::to_string(broken_lines), std::to_string(last_line)});
    }
  }
  problems = std::move(noted);
  return true;
}

bool NoteUtf16File(const std::string& path, std::string_view bytes,
                   std::vector<Problem>& problems) {
  const Utf16Order order = Utf16OrderOf(bytes);
  if (order == Utf16Order::kNoMark) return false;
  // Everything found so far came from reading UTF-16 bytes as Shift_JIS and says nothing about the
  // dictionary, so it goes, but only once the mark is found.
  problems.clear();
  AddProblem(problems, 1, Severity::kError, ProblemKind::kUtf16File,
             order == Utf16Order::kLittleEndian
                 ? N_("the file is UTF-16 (little-endian, with its byte order mark), as Notepad "
                      "saves \"UTF-16 LE\" (once \"Unicode\"), but the library reads Shift_JIS "
                      "(code page 932); convert it with 'zopdic convert %1$s -o %2$s', or save it "
                      "as \"ANSI\" (Shift_JIS on a Japanese Windows), or as \"UTF-8\" to check "
                      "it with 'zopdic check --from-utf8'")
                 : N_("the file is UTF-16 (big-endian, with its byte order mark), as Notepad "
                      "saves \"UTF-16 BE\", but the library reads Shift_JIS (code page 932); "
                      "convert it with 'zopdic convert %1$s -o %2$s', or save it as \"ANSI\" "
                      "(Shift_JIS on a Japanese Windows), or as \"UTF-8\" to check it with "
                      "'zopdic check --from-utf8'"),
             {ShellWord(path), ShellWord(ConvertedName(path))});
  return true;
}

std::string DescribeSnags(std::string_view path, std::string_view source, Direction direction,
                          const std::vector<Snagged>& snags, Language language) {
  std::string out;
  // One position serves the whole loop, so the snags have to come in the order of their offsets,
  // and source has to be the very text those offsets were measured in.
  Position pos = StartPosition(source, direction);
  for (const Snagged& s : snags) {
    MoveTo(pos, s.offset);
    out += path;
    out += ':' + std::to_string(pos.line) + ':' + std::to_string(pos.column) + ": ";
    out += SeverityWord(IsErrorSnag(s.snag) ? Severity::kError : Severity::kWarning, language);
    out += ": ";
    Worded w = SnagText(source, direction, s);
    out += FormatMessage(Translate(language, w.format), w.args, language);
    out += '\n';
  }
  return out;
}

void AddSnagProblems(std::string_view source, Direction direction,
                     const std::vector<Snagged>& snags, std::vector<Problem>& problems) {
  Position pos = StartPosition(source, direction);
  for (const Snagged& s : snags) {
    MoveTo(pos, s.offset);
    Worded w = SnagText(source, direction, s);
    Problem p{pos.line, IsErrorSnag(s.snag) ? Severity::kError : Severity::kWarning,
              SnagKind(source, direction, s), w.format, std::move(w.args)};
    // The position counts in 64 bits, but a Problem has room for 32; a column beyond that is held
    // at UINT32_MAX instead of wrapping to a small, wrong number.
    p.column = static_cast<uint32_t>(std::min<uint64_t>(pos.column, UINT32_MAX));
    problems.push_back(std::move(p));
  }
}

DictionaryFile ReadDictionaryFile(const std::string& path, bool from_utf8,
                                  Unconverted unconverted, Language language) {
  DictionaryFile f;
  f.from_utf8 = from_utf8;
  if (!ReadWholeFile(path, f.source, f.open_error)) {
    f.status = FileStatus::kCannotOpen;
    return f;
  }
  // A file not read as UTF-8 ends here with an empty conversion, which is why DictionaryBytes
  // looks at from_utf8 to choose the text.
  if (!from_utf8) return f;
  if (Utf16Order order = Utf16OrderOf(f.source); order != Utf16Order::kNoMark) {
    // Replaces source itself before the conversion, so the offsets of the snags, and the lines and
    // columns counted from them, refer to the UTF-8 text that callers find in source.
    f.source = Utf16ToUtf8(f.source, order);
  }
  f.conversion = Convert(f.source, Direction::kToSjis, unconverted);
  // Tested first, and whatever unconverted says: without a converter there is no Shift_JIS text to
  // go on with, and the report gives that reason instead of a list of places.
  if (f.conversion.converter_missing) {
    f.status = FileStatus::kDoesNotConvert;
    f.report = std::string("zopdic: ") + Translate(language, kNoConverter) + "\n";
  } else if (f.conversion.errors > 0 && unconverted == Unconverted::kSkipped) {
    f.status = FileStatus::kDoesNotConvert;
    // The report is written only for kSkipped. With kSubstituted the status stays kRead and the
    // snags stay in conversion for the caller to report, for instance through AddSnagProblems.
    f.report = DescribeSnags(path, f.source, Direction::kToSjis, f.conversion.snags, language);
  }
  return f;
}

}  // namespace zopdic
