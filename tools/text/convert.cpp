// convert.cpp -- text converted by iconv(3), which restarts after each place that it
// refuses, so that one run finds them all; and whole files read into memory.
#include "text/convert.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "system/files.h"
#include "text.h"
#include "text/cp932.h"
#include "text/stray.h"

namespace zopdic {

bool IsErrorSnag(Snag snag) { return snag == Snag::kNoForm || snag == Snag::kInvalid; }

size_t UnitLength(const unsigned char* p, size_t n, Direction direction) {
  if (direction == Direction::kToSjis) return DecodeUtf8(p, n).length;
  return Cp932CharLength(p, n);
}

namespace {

constexpr char kUtf8Substitute[] = "\xE3\x80\x93";  // 〓 (U+3013)

// The conversion by iconv, with the places that it refuses and, with Strays::kAsWindows,
// the bytes of text/stray.h and their characters converted (defined below).
Conversion Iconv(std::string_view source, Direction direction, Unconverted unconverted,
                 Strays strays = Strays::kRefused);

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

}  // namespace

namespace {

// The error snags of a conversion, in order, as the walks below step over them.
struct ErrorSnags {
  const std::vector<Snagged>& snags;
  size_t next = 0;
  // The error snag that begins at offset, or null.
  const Snagged* At(uint64_t offset) {
    while (next < snags.size() && (snags[next].offset < offset || !IsErrorSnag(snags[next].snag))) {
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
  Conversion back = Iconv(result.bytes, Direction::kToSjis, unconverted, Strays::kAsWindows);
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

// The characters of a conversion to Shift_JIS whose Shift_JIS form converts back to
// another character: the text converted back, and the source, the text and the text
// converted back walked a character at a time. The yen sign has a warning of its own.
void AddChangesBackToSjis(std::string_view source, Unconverted unconverted, Conversion& result) {
  Conversion back = Iconv(result.bytes, Direction::kToUtf8, unconverted, Strays::kAsWindows);
  const size_t start = BeginsWithBom(source) ? kBomLength : 0;
  if (back.bytes == source.substr(start)) return;
  const auto* src = reinterpret_cast<const unsigned char*>(source.data());
  const auto* out = reinterpret_cast<const unsigned char*>(result.bytes.data());
  const auto* bck = reinterpret_cast<const unsigned char*>(back.bytes.data());
  const bool substituted = unconverted == Unconverted::kSubstituted;
  ErrorSnags errors{result.snags};
  std::vector<Snagged> changed;
  for (size_t at = start, to = 0, in_back = 0;
       at < source.size() && to < result.bytes.size() && in_back < back.bytes.size();) {
    if (const Snagged* e = errors.At(at)) {
      at += e->length;
      to += substituted ? 2 : 0;
      in_back += substituted ? 3 : 0;
      continue;
    }
    Utf8Char a = DecodeUtf8(src + at, source.size() - at);
    size_t unit = UnitLength(out + to, result.bytes.size() - to, Direction::kToUtf8);
    Utf8Char b = DecodeUtf8(bck + in_back, back.bytes.size() - in_back);
    if (a.valid && b.valid && a.code_point != b.code_point && a.code_point != 0xA5) {
      Snagged s;
      s.offset = at;
      s.length = a.length;
      s.snag = Snag::kChangesBack;
      s.code_point = a.code_point;
      s.sjis[0] = out[to];
      s.sjis[1] = unit == 2 ? out[to + 1] : 0;
      s.becomes = b.code_point;
      changed.push_back(s);
    }
    at += a.length;
    to += unit;
    in_back += b.length;
  }
  result.snags.insert(result.snags.end(), changed.begin(), changed.end());
}

}  // namespace

std::vector<Snagged> StrayBytePlaces(std::string_view sjis) {
  std::vector<Snagged> places;
  const auto* b = reinterpret_cast<const unsigned char*>(sjis.data());
  for (size_t i = 0; i < sjis.size();) {
    const size_t unit = UnitLength(b + i, sjis.size() - i, Direction::kToUtf8);
    if (const StrayByte* row = unit == 1 ? FindStrayByte(b[i]) : nullptr) {
      Snagged s;
      s.offset = i;
      s.length = 1;
      s.snag = Snag::kStrayByte;
      s.code_point = row->windows;
      s.sjis[0] = b[i];
      places.push_back(s);
    }
    i += unit;
  }
  return places;
}

std::vector<Snagged> ReadApartPlaces(std::string_view sjis) {
  std::vector<Snagged> places;
  FindReadApart(sjis, [&](Snagged s) {
    s.code_point = Cp932CodePoint(sjis.substr(s.offset, 2));
    places.push_back(s);
  });
  return places;
}

namespace {

Conversion Iconv(std::string_view source, Direction direction, Unconverted unconverted,
                 Strays strays) {
  Conversion result;
  const bool to_sjis = direction == Direction::kToSjis;
  iconv_t cd = to_sjis ? iconv_open("CP932", "UTF-8") : iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    result.converter_missing = true;
    return result;
  }
  size_t at = to_sjis && BeginsWithBom(source) ? kBomLength : 0;
  std::string& out = result.bytes;
  // Shift_JIS takes no more bytes than UTF-8 for any character, and UTF-8 at most half as
  // many again as Shift_JIS; a substitute that makes it longer grows the output.
  out.resize(std::max<size_t>(64, to_sjis ? source.size() : source.size() + source.size() / 2));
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
    auto put = [&](std::string_view bytes) {
      if (out.size() - used < bytes.size()) out.resize(out.size() * 2);
      out.replace(used, bytes.size(), bytes);
      used += bytes.size();
    };
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    Snagged s = Refused(source, at, direction);  // EILSEQ, or EINVAL at the very end
    const StrayByte* stray = nullptr;
    if (strays == Strays::kAsWindows) {
      const auto b = static_cast<unsigned char>(source[at]);
      stray = to_sjis ? (s.snag == Snag::kNoForm ? FindStrayCharacter(s.code_point) : nullptr)
                      : (s.length == 1 ? FindStrayByte(b) : nullptr);
    }
    if (stray != nullptr) {
      s.snag = Snag::kStrayByte;
      s.code_point = stray->windows;
      s.sjis[0] = stray->byte;
      std::string bytes;
      if (to_sjis) {
        bytes.assign(1, static_cast<char>(stray->byte));
      } else {
        AppendUtf8Char(bytes, stray->windows);
      }
      put(bytes);
      result.snags.push_back(s);
      at += s.length;
      continue;
    }
    result.snags.push_back(s);
    ++result.errors;
    at += s.length;
    if (unconverted == Unconverted::kSubstituted) put(to_sjis ? kSjisSubstitute : kUtf8Substitute);
  }
  iconv_close(cd);
  out.resize(used);
  return result;
}

}  // namespace

Conversion Convert(std::string_view source, Direction direction, Unconverted unconverted,
                   Strays strays) {
  Conversion result = Iconv(source, direction, unconverted, strays);
  if (result.converter_missing) return result;
  const bool to_sjis = direction == Direction::kToSjis;
  if (to_sjis) {
    AddConvertedReadApart(source, unconverted, result);
    AddChangesBackToSjis(source, unconverted, result);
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

uint32_t ConversionErrors(std::string_view source, Direction direction) {
  return Iconv(source, direction, Unconverted::kSkipped).errors;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenNamedFile(path.c_str(), "rb"),
                                                       std::fclose);
  struct stat info {};
  if (!file || fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    error = ErrorText(!file ? errno : EISDIR);
    return false;
  }
  bytes.clear();
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;) bytes.append(block, n);
  if (std::ferror(file.get())) {
    error = ErrorText(errno);
    return false;
  }
  return true;
}

}  // namespace zopdic
