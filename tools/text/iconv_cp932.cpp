// iconv_cp932.cpp -- iconv(3) for the WebAssembly module and the Windows workbench: code
// page 932 to and from UTF-8, from the tables that the host's iconv gave at build time.
//
// Neither the module's C library nor Windows' C runtime converts code page 932 as the
// host does, so both link these three functions (in place of the module's library's
// own), and the engine and the workbench convert through the same calls as in the
// native build. They stop where the host's iconv stops: at a byte, pair or character
// that does not convert (EILSEQ), at one cut off by the end of the input (EINVAL), or
// where the output has no room (E2BIG), with the input left at its first byte.
#include <iconv.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "text/cp932_table.h"
#include "text/utf8.h"

namespace {

enum class Way : uint8_t { kToUtf8, kToCp932 };

struct Converter {
  Way way;
};

Converter g_to_utf8{Way::kToUtf8};
Converter g_to_cp932{Way::kToCp932};

bool IsName(const char* name, const char* a, const char* b) {
  return strcasecmp(name, a) == 0 || strcasecmp(name, b) == 0;
}

bool IsCp932(const char* name) { return IsName(name, "CP932", "WINDOWS-31J"); }
bool IsUtf8(const char* name) { return IsName(name, "UTF-8", "UTF8"); }

size_t PutUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | cp >> 6);
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | cp >> 12);  // the table holds the BMP only
  out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

// The code point of the pair, or -1.
int32_t PairCodePoint(uint16_t pair) {
  const uint16_t(*end)[2] = zopdic::kCp932Pairs + zopdic::kCp932PairCount;
  const uint16_t(*it)[2] = std::lower_bound(
      zopdic::kCp932Pairs, end, pair, [](const uint16_t(&e)[2], uint16_t p) { return e[0] < p; });
  return it != end && (*it)[0] == pair ? (*it)[1] : -1;
}

// The bytes of the character (see kCp932Chars), or -1.
int64_t CharBytes(uint32_t cp) {
  const uint32_t(*end)[2] = zopdic::kCp932Chars + zopdic::kCp932CharCount;
  const uint32_t(*it)[2] = std::lower_bound(
      zopdic::kCp932Chars, end, cp, [](const uint32_t(&e)[2], uint32_t c) { return e[0] < c; });
  return it != end && (*it)[0] == cp ? static_cast<int64_t>((*it)[1]) : -1;
}

// Converts one character from the start of the n bytes at in (n >= 1) into out, which
// has room bytes. Returns the bytes read and sets written, or 0 with errno set.
size_t Step(Way way, const unsigned char* in, size_t n, char* out, size_t room, size_t& written) {
  char buffer[4];
  size_t read = 0;
  written = 0;
  if (way == Way::kToUtf8) {
    uint32_t single = zopdic::kCp932Single[in[0]];
    int32_t cp = -1;
    if (single == 0xFFFFFFFF) {
      if (n < 2) return errno = EINVAL, 0;
      cp = PairCodePoint(static_cast<uint16_t>(in[0] << 8 | in[1]));
      read = 2;
    } else if (single != 0) {
      cp = static_cast<int32_t>(single - 1);
      read = 1;
    }
    if (cp < 0) return errno = EILSEQ, 0;
    written = PutUtf8(static_cast<uint32_t>(cp), buffer);
  } else {
    zopdic::Utf8Char c = zopdic::DecodeUtf8(in, n);
    if (!c.valid) {  // cut off by the end, or no character
      bool cut = c.length >= n && in[0] >= 0xC2 && in[0] <= 0xF4;
      return errno = cut ? EINVAL : EILSEQ, 0;
    }
    int64_t bytes = CharBytes(c.code_point);
    if (bytes < 0) return errno = EILSEQ, 0;
    read = c.length;
    if (bytes == zopdic::kCp932Nothing) {
      written = 0;
    } else if (bytes > 0xFF) {
      buffer[0] = static_cast<char>(bytes >> 8);
      buffer[1] = static_cast<char>(bytes & 0xFF);
      written = 2;
    } else {
      buffer[0] = static_cast<char>(bytes);
      written = 1;
    }
  }
  if (written > room) return errno = E2BIG, 0;
  std::copy(buffer, buffer + written, out);
  return read;
}

}  // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from) {
  if (IsUtf8(to) && IsCp932(from)) return &g_to_utf8;
  if (IsCp932(to) && IsUtf8(from)) return &g_to_cp932;
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

extern "C" size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left) {
  if (!in || !*in) return 0;  // a reset: these conversions keep no state
  const Way way = static_cast<Converter*>(cd)->way;
  while (*in_left > 0) {
    size_t written = 0;
    size_t read = Step(way, reinterpret_cast<const unsigned char*>(*in), *in_left, *out,
                       *out_left, written);
    if (read == 0) return static_cast<size_t>(-1);
    *in += read;
    *in_left -= read;
    *out += written;
    *out_left -= written;
  }
  return 0;
}

extern "C" int iconv_close(iconv_t) { return 0; }
