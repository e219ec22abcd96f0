// display.cpp -- CP932 to UTF-8 through iconv(3), one character at a time, remembered.
// Code page 932 has no shift states, so iconv's answer for a character never changes:
// each single byte and each byte pair is asked once, and ASCII passes through as it is.
#include "text/display.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace zopdic {
namespace {

// iconv's UTF-8 for one character: up to 4 bytes, or none when the bytes do not make a
// whole character.
struct Converted {
  uint8_t length = 0;  // 0: not asked yet; 1 + the UTF-8 length, or 1 when it does not convert
  char utf8[4] = {};
};

struct Cache {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  Converted single[256];
  std::unique_ptr<Converted[]> pairs = std::make_unique<Converted[]>(65536);
};

Cache& TheCache() {
  static Cache* cache = [] {
    auto* c = new Cache;
    c->cd = iconv_open("UTF-8", "CP932");
    return c;
  }();
  return *cache;
}

// Asks iconv whether the n bytes at in make exactly one whole character.
Converted Ask(Cache& c, const char* in, size_t n) {
  Converted result;
  result.length = 1;
  if (c.cd == reinterpret_cast<iconv_t>(-1)) return result;
  char* src = const_cast<char*>(in);
  size_t src_left = n;
  char buffer[16];
  char* dst = buffer;
  size_t dst_left = sizeof buffer;
  size_t rc = iconv(c.cd, &src, &src_left, &dst, &dst_left);
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  size_t produced = sizeof buffer - dst_left;
  if (rc == static_cast<size_t>(-1) || src_left != 0 || produced == 0 || produced > 4) return result;
  result.length = static_cast<uint8_t>(1 + produced);
  for (size_t i = 0; i < produced; ++i) result.utf8[i] = buffer[i];
  return result;
}

const Converted& Single(Cache& c, unsigned char b) {
  Converted& slot = c.single[b];
  if (slot.length == 0) {
    char byte = static_cast<char>(b);
    slot = Ask(c, &byte, 1);
  }
  return slot;
}

const Converted& Pair(Cache& c, unsigned char lead, unsigned char trail) {
  Converted& slot = c.pairs[lead << 8 | trail];
  if (slot.length == 0) {
    char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    slot = Ask(c, bytes, 2);
  }
  return slot;
}

void AppendEscape(std::string& out, unsigned char b) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", b);
  out += escape;
}

bool IsControl(unsigned char b) { return b < 0x20 || b == 0x7F; }

// A control byte as it is shown on one line: \t, \r, \n or \xHH.
void AppendControl(std::string& out, unsigned char b) {
  if (b == '\t') {
    out += "\\t";
  } else if (b == '\r') {
    out += "\\r";
  } else if (b == '\n') {
    out += "\\n";
  } else {
    AppendEscape(out, b);
  }
}

}  // namespace

void AppendUtf8(std::string& out, std::string_view sjis, bool escape_controls) {
  Cache& c = TheCache();
  const size_t n = sjis.size();
  size_t i = 0;
  while (i < n) {
    size_t run = i;
    while (run < n && static_cast<unsigned char>(sjis[run]) < 0x80 &&
           !(escape_controls && IsControl(static_cast<unsigned char>(sjis[run])))) {
      ++run;
    }
    out.append(sjis.data() + i, run - i);  // ASCII is the same in both
    i = run;
    if (i == n) break;
    unsigned char b = static_cast<unsigned char>(sjis[i]);
    if (b < 0x80) {  // a control byte to show
      AppendControl(out, b);
      ++i;
      continue;
    }
    const Converted* ch = &Single(c, b);
    size_t used = 1;
    if (ch->length <= 1 && i + 1 < n) {
      ch = &Pair(c, b, static_cast<unsigned char>(sjis[i + 1]));
      used = 2;
    }
    if (ch->length <= 1) {
      AppendEscape(out, b);
      ++i;
      continue;
    }
    out.append(ch->utf8, ch->length - 1u);
    i += used;
  }
}

std::vector<uint32_t> Utf16Offsets(std::string_view sjis) {
  const size_t n = sjis.size();
  std::vector<uint32_t> at(n + 1, 0);
  uint32_t units = 0;
  std::string utf8;
  for (size_t i = 0; i < n;) {
    unsigned char b = static_cast<unsigned char>(sjis[i]);
    if (b < 0x80) {
      at[i++] = units++;
      continue;
    }
    // The same choice of one byte or two as AppendUtf8 makes, through it.
    Cache& c = TheCache();
    size_t used = 1;
    if (Single(c, b).length <= 1 && i + 1 < n &&
        Pair(c, b, static_cast<unsigned char>(sjis[i + 1])).length > 1) {
      used = 2;
    }
    utf8.clear();
    AppendUtf8(utf8, sjis.substr(i, used), false);
    for (size_t k = 0; k < used; ++k) at[i + k] = units;
    for (unsigned char u : utf8) {
      if ((u & 0xC0) != 0x80) units += u >= 0xF0 ? 2 : 1;
    }
    i += used;
  }
  at[n] = units;
  return at;
}

void AppendOnOneLine(std::string& out, std::string_view sjis, bool raw) {
  if (!raw) {
    AppendUtf8(out, sjis, true);
    return;
  }
  for (char c : sjis) {
    unsigned char b = static_cast<unsigned char>(c);
    if (IsControl(b)) {
      AppendControl(out, b);
    } else {
      out += c;
    }
  }
}

std::string Quote(std::string_view sjis) {
  std::string out = "\"";
  AppendUtf8(out, sjis, true);
  out += '"';
  return out;
}

std::string Counted(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + Plural(n, one, many);
}

std::string Thousands(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace zopdic
