// scan.cpp -- the loader's reading rules, step for step, with physical line numbers.
// Text mode (CR LF is LF, 0x1A ends the file), pieces of at most 499 bytes, NUL ends a
// piece's text, continuation on a lone backslash: the same steps as the library's loader.
#include "dictionary/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "system/files.h"
#include "text/display.h"
#include "reader.h"
#include "text.h"

namespace zopdic {
namespace {

constexpr char kHeader[] = "#ZopDic 1.00";
constexpr size_t kHeaderLength = sizeof kHeader - 1;
constexpr int kPieceBytes = zop::kPieceBytes;
constexpr int kLongestWholeLine = kPieceBytes - 1;

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

// One read of the loader, with where it stands in the file.
struct Piece {
  char bytes[zop::kPieceRoom];  // NUL after the last byte read
  int raw = 0;                  // bytes read, LF included
  int length = 0;               // bytes before the first NUL
  uint32_t line = 0;            // physical line it belongs to
  bool begins_line = false;     // the first piece of its physical line
};

struct Scanner {
  zop::PieceReader reader;
  // The physical line being read: its bytes and pieces so far.
  uint64_t line_bytes = 0;
  uint32_t line_pieces = 0;
  bool in_line = false;
  DicScan& scan;
  bool keep_texts = false;
  int32_t current = -1;             // the tag that word lines go to, or -1
  uint32_t ignored_first = 0;       // word lines before the first tag line
  uint32_t ignored_last = 0;
  uint32_t ignored_count = 0;
  std::string text;                 // the word being built
  struct Segment {
    uint32_t at = 0;      // where it begins in text
    uint32_t line = 0;
    uint64_t source = 0;  // where its bytes begin in the bytes read
  };
  std::vector<Segment> segments;
  bool stopped = false;             // the loader has stopped (result 2 or 4)
  uint64_t lone_crs = 0;            // carriage returns that no LF follows
  uint32_t lone_cr_line = 0;        // the first line that holds one

  Scanner(DicScan& s, bool keep) : scan(s), keep_texts(keep) {}
};

void Report(Scanner& s, uint32_t line, Severity severity, ProblemKind kind, const char* format,
            MessageArgs args = {}) {
  s.scan.problems.push_back(Problem{line, severity, kind, format, std::move(args)});
}

void ReportCounted(Scanner& s, uint32_t line, Severity severity, ProblemKind kind,
                   PluralMessage message, uint64_t n, MessageArgs args) {
  AddCountedProblem(s.scan.problems, line, severity, kind, message, n, std::move(args));
}

uint32_t Offset32(uint64_t offset) {
  return offset < kNone ? static_cast<uint32_t>(offset) : kNone;
}

// A problem about the name of the tag line in piece p.
void ReportName(Scanner& s, const Piece& p, size_t name_length, Severity severity,
                ProblemKind kind, const char* format, MessageArgs args) {
  s.scan.problems.push_back(Problem{p.line, severity, kind, format, std::move(args),
                                    s.reader.piece_offset + 1,
                                    static_cast<uint32_t>(name_length)});
}

void EndLine(Scanner& s, uint32_t line) {
  if (s.line_bytes > static_cast<uint64_t>(kLongestWholeLine)) {
    ReportCounted(s, line, Severity::kWarning, ProblemKind::kLongLine,
                  NP_("line of %1$s bytes: the library reads a line in pieces of at most 499 "
                      "bytes and takes each piece as a line of its own (%2$s piece here)",
                      "line of %1$s bytes: the library reads a line in pieces of at most 499 "
                      "bytes and takes each piece as a line of its own (%2$s pieces here)"),
                  s.line_pieces, {std::to_string(s.line_bytes), std::to_string(s.line_pieces)});
  }
  s.in_line = false;
  s.line_bytes = 0;
  s.line_pieces = 0;
}

// Reads the next piece as the loader does. Returns false at the end of the file.
bool ReadPiece(Scanner& s, Piece& p) {
  zop::PieceReader& r = s.reader;
  int length = zop::ReadPiece(r, p.bytes);
  if (length < 0) {
    if (s.in_line) EndLine(s, r.line);
    return false;
  }
  p.raw = r.raw;
  p.length = length;
  p.line = r.piece_line;
  p.begins_line = r.piece_begins_line;
  bool lf = zop::PieceEndsLine(r, p.bytes);
  // The reader has made every CR LF an LF: a CR left in the piece stands alone.
  for (const void* cr = p.bytes; (cr = std::memchr(cr, '\r', static_cast<size_t>(
                                      p.bytes + p.raw - static_cast<const char*>(cr))));
       cr = static_cast<const char*>(cr) + 1) {
    if (s.lone_crs++ == 0) s.lone_cr_line = p.line;
  }
  s.in_line = true;
  s.line_bytes += static_cast<uint64_t>(lf ? p.raw - 1 : p.raw);
  ++s.line_pieces;
  if (lf) EndLine(s, p.line);
  return true;
}

// The piece's text as the loader uses it: up to its first NUL, without its LF.
std::string_view WithoutLineBreak(const Piece& p) {
  std::string_view text(p.bytes, static_cast<size_t>(p.length));
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

bool ContinuesLine(std::string_view text) {
  return !text.empty() && text.back() == '\\' &&
         zop::SjisTailState(text.data(), static_cast<int64_t>(text.size())) == zop::kSjisBetween;
}

// A NUL byte ends the piece's text; whatever follows it in the piece is lost.
void CheckNul(Scanner& s, const Piece& p) {
  if (p.length == p.raw) return;
  int lost = p.raw - p.length - 1;
  if (p.bytes[p.raw - 1] == '\n') --lost;
  if (lost <= 0) return;  // nothing but the NUL itself is lost
  ReportCounted(s, p.line, Severity::kWarning, ProblemKind::kNulByte,
                NP_("NUL byte: the library ignores the rest of the line after it (%1$s byte)",
                    "NUL byte: the library ignores the rest of the line after it (%1$s bytes)"),
                static_cast<uint64_t>(lost), {std::to_string(lost)});
}

std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// A lead byte must be followed by a trail byte; the first place where one is not is
// reported once per piece.
void CheckDoubleBytes(Scanner& s, const Piece& p, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (!zop::IsSjisLeadByte(b)) continue;
    if (i + 1 == text.size()) {
      const bool cut = p.raw == kPieceBytes && p.bytes[p.raw - 1] != '\n';
      Report(s, p.line, Severity::kWarning, ProblemKind::kBrokenCharacter,
             cut ? N_("broken double-byte character: the line ends after the lead byte %1$s "
                      "(the library cuts the line into pieces here)")
                 : N_("broken double-byte character: the line ends after the lead byte %1$s"),
             {Hex(b)});
      return;
    }
    unsigned char t = static_cast<unsigned char>(text[i + 1]);
    if (!zop::IsSjisTrailByte(t)) {
      Report(s, p.line, Severity::kWarning, ProblemKind::kBrokenCharacter,
             text.back() == '\\'
                 ? N_("broken double-byte character: the lead byte %1$s is followed by %2$s, "
                      "which cannot end a double-byte character; because of it the backslash "
                      "at the end of the line does not continue it")
                 : N_("broken double-byte character: the lead byte %1$s is followed by %2$s, "
                      "which cannot end a double-byte character"),
             {Hex(b), Hex(t)});
      return;
    }
    ++i;
  }
}

void FlushIgnored(Scanner& s) {
  if (s.ignored_count == 0) return;
  if (s.ignored_count == 1) {
    Report(s, s.ignored_first, Severity::kWarning, ProblemKind::kIgnoredWordLines,
           N_("word line before the first tag line: the library ignores it"));
  } else {
    Report(s, s.ignored_first, Severity::kWarning, ProblemKind::kIgnoredWordLines,
           N_("word lines before the first tag line: the library ignores them (%1$s lines, up "
              "to line %2$s)"),
           {std::to_string(s.ignored_count), std::to_string(s.ignored_last)});
  }
  s.ignored_count = 0;
}

// Names the byte at text[i] for a message.
std::string DescribeByte(std::string_view text, size_t i) {
  unsigned char b = static_cast<unsigned char>(text[i]);
  if (b == ' ') return Phrase(i + 1 == text.size() ? N_("a space at the end") : N_("a space"));
  if (b == '\t') return Phrase(N_("a tab"));
  if (b == '\r') {
    return Phrase(i + 1 == text.size() ? N_("a carriage return at the end")
                                       : N_("a carriage return"));
  }
  if (b < 0x20 || b == 0x7F) return Phrase(N_("the control byte %1$s"), {Hex(b)});
  if (b < 0x80) return std::string("'") + static_cast<char>(b) + "'";
  if (zop::IsSjisLeadByte(b) && i + 1 < text.size() &&
      zop::IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
    return Quote(text.substr(i, 2));
  }
  return Phrase(N_("the byte %1$s"), {Hex(b)});
}

// For an invalid tag line that may be meant as a word (the name holds more than a
// space, a tab or a CR at its end): how to write that word.
std::string WordHint(std::string_view line, size_t bad) {
  size_t end = line.find_last_not_of(" \t\r");
  if (line.size() > 1 && (end == std::string_view::npos || end < bad)) return "";
  std::string escaped(1, '\\');  // appended to, which GCC's -O3 does not take for an overlap
  escaped += line;
  return Phrase(N_("; as a word it is written with a backslash first, %1$s (the maxim shows "
                   "%2$s)"),
                {Quote(escaped), Quote(line)});
}

void StopLoading(Scanner& s, uint32_t line, int32_t result) {
  if (s.stopped) return;
  s.stopped = true;
  s.scan.load_result = result;
  s.scan.stop_line = line;
  uint32_t valid = 0;
  for (const TagLine& t : s.scan.tags) valid += t.valid ? 1 : 0;
  s.scan.tags_before_stop = valid;
}

void AddTag(Scanner& s, const Piece& p) {
  FlushIgnored(s);
  TagLine tag;
  tag.kind = p.bytes[0];
  tag.line = p.line;
  tag.offset = Offset32(s.reader.piece_offset);
  tag.word_begin = tag.word_end = static_cast<uint32_t>(s.scan.words.size());
  if (p.bytes[1] == '\n') {
    Report(s, p.line, Severity::kError, ProblemKind::kTagWithoutName,
           s.stopped ? N_("tag line %1$s has no name; the library would stop loading here too%2$s")
                     : N_("tag line %1$s has no name; the library stops loading here (load "
                          "result 4)%2$s"),
           {Quote(std::string_view(p.bytes, 1)), WordHint(std::string_view(p.bytes, 1), 1)});
    StopLoading(s, p.line, 4);
    tag.valid = false;
    tag.name = Intern(s.scan.names, "");
  } else {
    std::string_view line(p.bytes, static_cast<size_t>(p.length));
    if (line.back() == '\n') line.remove_suffix(1);
    for (size_t i = 1; i < line.size(); ++i) {
      if (zop::IsTagNameChar(line[i])) continue;
      ReportName(s, p, line.size() - 1, Severity::kError, ProblemKind::kInvalidTagName,
                 s.stopped ? N_("invalid tag name in the tag line %1$s: %2$s is not an ASCII "
                                "letter, digit or underscore; the library would stop loading "
                                "here too%3$s")
                           : N_("invalid tag name in the tag line %1$s: %2$s is not an ASCII "
                                "letter, digit or underscore; the library stops loading here "
                                "(load result 4)%3$s"),
                 {Quote(line), DescribeByte(line, i), WordHint(line, i)});
      StopLoading(s, p.line, 4);
      tag.valid = false;
      break;
    }
    tag.name = Intern(s.scan.names, line.substr(1));
    CheckNul(s, p);
  }
  s.scan.tags.push_back(tag);
  s.current = static_cast<int32_t>(s.scan.tags.size() - 1);
}

// What finishing makes of text[i..] as far as it can lengthen a name that ends at i:
// the name characters it gives (into chars) and what ends them.
Tail ReadTail(std::string_view text, size_t i, std::string& chars) {
  constexpr size_t kLongestSuffix = 512;  // longer than any name the loader can read
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '$') return Tail::kRef;
    if (b == '\\') {
      if (i + 1 == text.size()) return Tail::kOpen;  // it escapes what follows the word
      char e = text[i + 1];
      i += 2;
      if (e == '@') continue;
      if (e == '$') return Tail::kRef;
      if (e == 'n' || e == 't' || !zop::IsTagNameChar(e)) return Tail::kClosed;
      if (chars.size() < kLongestSuffix) chars += e;
      continue;
    }
    if (!zop::IsTagNameChar(static_cast<char>(b))) return Tail::kClosed;
    if (chars.size() < kLongestSuffix) chars += static_cast<char>(b);
    ++i;
  }
  return Tail::kOpen;
}

void AddRefs(Scanner& s) {
  std::string_view text = s.text;
  size_t segment = 0;
  std::string chars;
  for (size_t i = text.find('$'); i != std::string_view::npos; i = text.find('$', i)) {
    while (segment + 1 < s.segments.size() && s.segments[segment + 1].at <= i) ++segment;
    size_t end = i + 1;
    while (end < text.size() && zop::IsTagNameChar(text[end])) ++end;
    std::string_view name = text.substr(i + 1, end - i - 1);
    Ref ref;
    ref.name = Intern(s.scan.names, name);
    ref.line = s.segments[segment].line;
    ref.offset = Offset32(s.segments[segment].source + (i - s.segments[segment].at));
    chars.clear();
    ref.tail = ReadTail(text, end, chars);
    if (!chars.empty()) ref.merged = Intern(s.scan.names, std::string(name) + chars);
    s.scan.refs.push_back(ref);
    i = end;
  }
}

// The bytes of a word's text that finishing keeps wherever the word is put: a byte that
// is not a backslash (nor 0x5C as a second byte), not right after one, not the first
// (a backslash before the word can escape it), and not in a reference or right after one
// (what the reference gives can end in a backslash).
uint32_t KeptBytes(std::string_view text) {
  uint32_t kept = 0;
  bool exposed = true;  // the byte can be escaped by what comes before it
  for (size_t i = 0; i < text.size();) {
    char b = text[i++];
    if (b == '$') {
      while (i < text.size() && zop::IsTagNameChar(text[i])) ++i;
      exposed = true;
    } else if (b == '\\') {
      exposed = true;
    } else {
      kept += exposed ? 0 : 1;
      exposed = false;
    }
  }
  return kept;
}

// Reads a word line and its continuation lines, as the loader does.
void AddWord(Scanner& s, Piece& p) {
  std::string_view last = WithoutLineBreak(p);
  s.text.assign(last);
  s.segments.assign(1, {0u, p.line, s.reader.piece_offset});
  CheckNul(s, p);
  CheckDoubleBytes(s, p, last);
  uint32_t continued_from = p.line;
  while (ContinuesLine(last)) {
    s.text += '@';
    if (!ReadPiece(s, p)) {
      Report(s, s.segments.back().line, Severity::kWarning, ProblemKind::kContinuedIntoNothing,
             N_("the backslash at the end of the file's last line continues the word into "
                "nothing: the word ends there"));
      break;
    }
    if (p.bytes[0] == '#' || p.bytes[0] == '\n') {
      last = std::string_view(p.bytes, static_cast<size_t>(p.length));  // keeps its LF
      continue;
    }
    last = WithoutLineBreak(p);
    char first = p.bytes[0];
    if (p.begins_line && (first == '*' || first == '+' || first == '-')) {
      Report(s, p.line, Severity::kWarning, ProblemKind::kSwallowedTagLine,
             N_("the line %1$s continues the word of line %2$s (which ends in a backslash), so "
                "it is not read as a tag line"),
             {Quote(last), std::to_string(continued_from)});
    }
    if (p.begins_line) continued_from = p.line;
    s.segments.push_back({static_cast<uint32_t>(s.text.size()), p.line, s.reader.piece_offset});
    s.text += last;
    CheckNul(s, p);
    CheckDoubleBytes(s, p, last);
  }
  // The end marker closes a reference at the very end of the word.
  for (size_t i = s.text.size(); i-- > 0;) {
    if (s.text[i] == ' ') break;
    if (s.text[i] == '$') {
      s.text += "\\@";
      break;
    }
  }

  AddRefs(s);
  WordLine word;
  word.line = s.segments.front().line;
  word.ref_end = static_cast<uint32_t>(s.scan.refs.size());
  word.length = static_cast<uint32_t>(s.text.size());
  word.first_byte = s.text.empty() ? 0 : static_cast<uint8_t>(s.text[0]);
  word.kept = KeptBytes(s.text);
  s.scan.words.push_back(word);
  s.scan.tags[static_cast<size_t>(s.current)].word_end = static_cast<uint32_t>(s.scan.words.size());
  if (s.keep_texts) s.scan.texts.push_back(s.text);
}

void CheckHeader(Scanner& s, const Piece* p) {
  if (!p) {
    Report(s, 1, Severity::kError, ProblemKind::kEmptyFile,
           N_("the file is empty: its first line must begin with \"#ZopDic 1.00\"; the library "
              "refuses it (load result 2)"));
    StopLoading(s, 1, 2);
    return;
  }
  if (static_cast<size_t>(p->length) >= kHeaderLength &&
      std::memcmp(p->bytes, kHeader, kHeaderLength) == 0) {
    return;
  }
  std::string_view first = WithoutLineBreak(*p);
  if (first.substr(0, 3) == "\xEF\xBB\xBF") {
    Report(s, p->line, Severity::kError, ProblemKind::kBadHeader,
           N_("the first line must begin with \"#ZopDic 1.00\"; this one begins with a UTF-8 "
              "byte order mark, but dictionaries are Shift_JIS; the library refuses the file "
              "(load result 2)"));
  } else {
    Report(s, p->line, Severity::kError, ProblemKind::kBadHeader,
           N_("the first line must begin with \"#ZopDic 1.00\", not %1$s; the library refuses "
              "the file (load result 2)"),
           {Quote(first.substr(0, 40)) + (first.size() > 40 ? "..." : "")});
  }
  StopLoading(s, p->line, 2);
}

}  // namespace

namespace {

uint64_t HashName(std::string_view name) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The slot that holds name, or the free slot where it belongs.
size_t Probe(const NameTable& table, std::string_view name, uint64_t hash) {
  const size_t mask = table.slots.size() - 1;
  const uint64_t high = hash >> 32;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint64_t slot = table.slots[i];
    if (slot == 0) return i;
    if ((slot >> 32) == high && NameOf(table, static_cast<uint32_t>(slot) - 1) == name) return i;
  }
}

}  // namespace

uint32_t Intern(NameTable& table, std::string_view name) {
  if ((table.ends.size() + 1) * 2 > table.slots.size()) {
    std::vector<uint64_t> old = std::move(table.slots);
    table.slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
    for (uint64_t slot : old) {
      if (slot == 0) continue;
      uint32_t id = static_cast<uint32_t>(slot) - 1;
      table.slots[Probe(table, NameOf(table, id), HashName(NameOf(table, id)))] = slot;
    }
  }
  uint64_t hash = HashName(name);
  size_t i = Probe(table, name, hash);
  if (table.slots[i] != 0) return static_cast<uint32_t>(table.slots[i]) - 1;
  uint32_t id = static_cast<uint32_t>(table.ends.size());
  table.arena += name;
  table.ends.push_back(static_cast<uint32_t>(table.arena.size()));
  table.slots[i] = ((hash >> 32) << 32) | (id + 1u);
  return id;
}

uint32_t FindName(const NameTable& table, std::string_view name) {
  if (table.slots.empty()) return kNone;
  size_t i = Probe(table, name, HashName(name));
  return table.slots[i] == 0 ? kNone : static_cast<uint32_t>(table.slots[i]) - 1;
}

namespace {

// Reads what the reader was started on; size is the source's size in bytes when it is
// known (a regular file, or memory), else UINT64_MAX.
void Scan(Scanner& s, uint64_t size) {
  DicScan& scan = s.scan;
  auto piece = std::make_unique<Piece>();
  Piece& p = *piece;
  CheckHeader(s, ReadPiece(s, p) ? &p : nullptr);
  while (ReadPiece(s, p)) {
    char first = p.bytes[0];
    if (first == '#' || first == '\n') continue;
    if (first == '*' || first == '+' || first == '-') {
      AddTag(s, p);
    } else if (s.current >= 0) {
      AddWord(s, p);
    } else {
      if (s.ignored_count++ == 0) s.ignored_first = p.line;
      s.ignored_last = p.line;
    }
  }
  FlushIgnored(s);
  const zop::PieceReader& r = s.reader;
  scan.lines = r.line - (r.at_line_start ? 1 : 0);
  if (r.eof_byte_at != UINT64_MAX && size != UINT64_MAX && size > r.eof_byte_at + 1) {
    uint64_t after = size - r.eof_byte_at - 1;
    ReportCounted(s, r.eof_byte_line, Severity::kWarning, ProblemKind::kEofByte,
                  NP_("the byte 0x1A ends the file for the library: the byte after it is ignored",
                      "the byte 0x1A ends the file for the library: the %1$s bytes after it are "
                      "ignored"),
                  after, {std::to_string(after)});
  }
  if (s.lone_crs > 0 && s.lone_crs >= scan.lines) {
    ReportCounted(s, s.lone_cr_line, Severity::kWarning, ProblemKind::kLoneCarriageReturns,
                  NP_("the lines of this file end in a carriage return (CR) alone, which the "
                      "library does not take for a line end: it reads the file as %1$s line; "
                      "give the file LF or CR LF line ends (tr '\\r' '\\n' < FILE)",
                      "the lines of this file end in a carriage return (CR) alone, which the "
                      "library does not take for a line end: it reads the file as %1$s lines; "
                      "give the file LF or CR LF line ends (tr '\\r' '\\n' < FILE)"),
                  scan.lines, {std::to_string(scan.lines)});
  }
  if (!s.stopped) {
    scan.load_result = 0;
    scan.tags_before_stop = static_cast<uint32_t>(scan.tags.size());
  }
}

}  // namespace

std::string LoadFailureText(int32_t result, std::string_view reason, Language language) {
  switch (result) {
    case 1:
      return FormatMessage(Translate(language, N_("cannot open the file (%1$s)")),
                           {std::string(reason)});
    case 2:
      return Translate(language, N_("the library refuses the file: its first line does not "
                                    "begin with \"#ZopDic 1.00\" (run 'zopdic check' for "
                                    "details)"));
    case 3:
      return Translate(language, N_("the library ran out of memory for its records"));
    default:
      return Translate(language, N_("the library stops loading at this tag line, which has no "
                                    "name or an invalid name (run 'zopdic check' for "
                                    "details)"));
  }
}

std::string LoadFailureLine(std::string_view command, std::string_view path, int32_t result,
                            uint32_t line, std::string_view reason, Language language) {
  std::string at = "zopdic: " + std::string(command) + ": " + std::string(path);
  if (result != 1 && result != 3) at += ":" + std::to_string(line);
  return at + ": " + LoadFailureText(result, reason, language) + "\n";
}

DicScan ScanDictionary(const char* path, bool keep_texts) {
  DicScan scan;
  std::unique_ptr<std::FILE, FileCloser> file(OpenNamedFile(path, "rb"));
  struct stat info {};
  if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    scan.load_result = 1;
    scan.open_error = !file ? ErrorText(errno) : ErrorText(EISDIR);
    return scan;
  }
  auto scanner = std::make_unique<Scanner>(scan, keep_texts);
  zop::StartReading(scanner->reader, file.get());
  Scan(*scanner, S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : UINT64_MAX);
  return scan;
}

DicScan ScanDictionary(const void* data, size_t size, bool keep_texts) {
  DicScan scan;
  auto scanner = std::make_unique<Scanner>(scan, keep_texts);
  zop::StartReading(scanner->reader, data, size);
  Scan(*scanner, size);
  return scan;
}

bool IsTagName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), zop::IsTagNameChar);
}

}  // namespace zopdic
