// utf8.cpp -- UTF-8 decoded by its own rules, a whole file read as UTF-8, and UTF-16 made
// UTF-8.
#include "text/utf8.h"

#include <algorithm>

namespace zopdic {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

}  // namespace

bool BeginsWithBom(std::string_view bytes) { return bytes.substr(0, kBomLength) == kBom; }

// Each byte after the first carries six bits, the first one the rest: U+3013 becomes E3 80 93.
// Surrogates aren't filtered here; Utf16ToUtf8 replaces lone ones before it calls.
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

Utf8Char DecodeUtf8(const unsigned char* p, size_t n) {
  unsigned char b = p[0];
  if (b < 0x80) return Utf8Char{1, b, true};
  uint32_t more = 0, cp = 0;
  // Only the second byte can have a narrower range, set by the first byte; the loop puts back
  // 0x80-0xBF after it.
  unsigned char low = 0x80, high = 0xBF;  // the range of the next byte
  // 0xC0 and 0xC1 are left out, since they could only begin overlong forms.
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
    // i is the number of bytes that fitted. The byte that didn't is not skipped, so decoding
    // resumes on it: E3 81 41 gives length 2, and 'A' is read next. Testing i >= n first keeps the
    // read inside the buffer.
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
  // The decoder sees only the bytes up to end, so a character cut by end counts as one skipped
  // run.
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
    // Single bytes below 0x80 never get here, so the one comparison picks out U+0080-U+009F.
    if (c.code_point < 0xA0) ++r.c1_controls;
    i += c.length;
  }
  return r;
}

Utf16Order Utf16OrderOf(std::string_view bytes) {
  if (bytes.substr(0, kUtf16BomLength) == "\xFF\xFE") return Utf16Order::kLittleEndian;
  if (bytes.substr(0, kUtf16BomLength) == "\xFE\xFF") return Utf16Order::kBigEndian;
  return Utf16Order::kNoMark;
}

std::string Utf16ToUtf8(std::string_view bytes, Utf16Order order) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  auto unit = [&](size_t at) -> uint32_t {
    // Any order but kBigEndian, kNoMark included, is read as little-endian.
    return order == Utf16Order::kBigEndian ? (p[at] << 8 | p[at + 1]) : (p[at + 1] << 8 | p[at]);
  };
  std::string out;
  // A unit of two bytes makes at most three in UTF-8, and a surrogate pair turns four into four.
  out.reserve(n + n / 2);
  // The mark is looked for in the bytes themselves, whatever order says.
  size_t at = Utf16OrderOf(bytes) != Utf16Order::kNoMark ? kUtf16BomLength : 0;
  for (; at + 1 < n; at += 2) {
    uint32_t u = unit(at);
    if (u >= 0xD800 && u <= 0xDBFF && at + 3 < n) {
      uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half gives ten bits: D83D DE00 is 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
        // step below passes the second half.
        AppendUtf8Char(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        at += 2;
        continue;
      }
    }
    // After an unpaired high half the next unit isn't consumed; it is read on its own in the next
    // round.
    AppendUtf8Char(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  if (at < n) AppendUtf8Char(out, 0xFFFD);
  return out;
}

}  // namespace zopdic
