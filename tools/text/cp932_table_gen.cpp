// cp932_table_gen.cpp -- writes the code page 932 table of the table-based converter
// (iconv_cp932.cpp, for the WebAssembly module and the Windows workbench), read from the
// host's iconv(3), whose CP932 the native build converts with.
//
// Run on the build machine (never inside the module or on Windows): it probes every
// single byte and every byte pair from CP932 to UTF-8, and every Unicode scalar value
// from UTF-8 to CP932, and writes a C++ source of sorted tables. It also checks the few
// things the converter takes for granted of the host's: a byte pair converts to one
// character of the Basic Multilingual Plane or not at all, a refused pair consumes
// nothing, and a character converts to one or two bytes. When one of them fails it
// writes nothing and exits with status 1.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

enum class Outcome : uint8_t { kConverted, kIncomplete, kRefused };

struct Result {
  Outcome outcome = Outcome::kRefused;
  std::string out;
  size_t consumed = 0;
};

Result Run(iconv_t cd, const std::string& in) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[16];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char* dst = buffer;
  size_t room = sizeof buffer;
  size_t rc = iconv(cd, &src, &left, &dst, &room);
  int error = errno;
  Result r;
  r.out.assign(buffer, sizeof buffer - room);
  r.consumed = in.size() - left;
  if (rc != static_cast<size_t>(-1)) {
    r.outcome = Outcome::kConverted;
  } else {
    r.outcome = error == EINVAL ? Outcome::kIncomplete : Outcome::kRefused;
  }
  return r;
}

// The code point of a whole UTF-8 string holding one character, or -1.
int64_t OneCodePoint(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (s.empty()) return -1;
  size_t n = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
  if (s.size() != n) return -1;
  uint32_t cp = n == 1 ? p[0] : p[0] & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) cp = cp << 6 | (p[i] & 0x3F);
  return cp;
}

std::string Utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

constexpr uint32_t kNothing = 0x10000;

int Fail(const char* what, unsigned value) {
  std::fprintf(stderr, "cp932_table_gen: %s (0x%X)\n", what, value);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cp932_table_gen OUT.cpp\n");
    return 2;
  }
  iconv_t decode = iconv_open("UTF-8", "CP932");
  iconv_t encode = iconv_open("CP932", "UTF-8");
  if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "cp932_table_gen: iconv(3) has no CP932 converter here\n");
    return 1;
  }

  // Single bytes: a character (code point + 1), a lead byte (kLead), or nothing (0).
  constexpr uint32_t kLead = 0xFFFFFFFF;
  std::vector<uint32_t> single(256, 0);
  // Byte pairs: lead << 8 | trail, and the character.
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  for (unsigned b = 0; b < 256; ++b) {
    Result r = Run(decode, std::string(1, static_cast<char>(b)));
    if (r.outcome == Outcome::kConverted) {
      int64_t cp = OneCodePoint(r.out);
      if (cp < 0) return Fail("a byte converts to other than one character", b);
      single[b] = static_cast<uint32_t>(cp) + 1;
      continue;
    }
    if (r.consumed != 0) return Fail("a refused byte was consumed", b);
    if (r.outcome == Outcome::kRefused) continue;
    single[b] = kLead;
    for (unsigned t = 0; t < 256; ++t) {
      std::string in{static_cast<char>(b), static_cast<char>(t)};
      Result p = Run(decode, in);
      if (p.outcome != Outcome::kConverted) {
        if (p.consumed != 0 || p.outcome != Outcome::kRefused) {
          return Fail("a refused byte pair was consumed in part", b << 8 | t);
        }
        continue;
      }
      int64_t cp = OneCodePoint(p.out);
      if (cp < 0 || cp > 0xFFFF) return Fail("a byte pair converts to other than one BMP character", b << 8 | t);
      pairs.emplace_back(static_cast<uint16_t>(b << 8 | t), static_cast<uint16_t>(cp));
    }
  }

  // Characters: the code point and its one or two bytes, or kNothing.
  std::vector<std::pair<uint32_t, uint32_t>> chars;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    Result r = Run(encode, Utf8(cp));
    if (r.outcome != Outcome::kConverted) {
      if (r.consumed != 0) return Fail("a refused character was consumed", cp);
      continue;
    }
    const auto* o = reinterpret_cast<const unsigned char*>(r.out.data());
    if (r.out.empty()) {  // iconv drops a few characters (the tags U+E0000-U+E007F)
      chars.emplace_back(cp, kNothing);
    } else if (r.out.size() == 1) {
      chars.emplace_back(cp, o[0]);
    } else if (r.out.size() == 2 && o[0] != 0 && o[1] != 0) {
      chars.emplace_back(cp, static_cast<uint16_t>(o[0] << 8 | o[1]));
    } else {
      return Fail("a character converts to other than one or two bytes", cp);
    }
  }
  iconv_close(decode);
  iconv_close(encode);

  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// Generated by cp932_table_gen from the host's iconv(3); do not edit.\n"
               "#include \"text/cp932_table.h\"\n\nnamespace zopdic {\n\n"
               "const uint32_t kCp932Single[256] = {");
  for (unsigned b = 0; b < 256; ++b) {
    std::fprintf(out, "%s0x%X,", b % 8 == 0 ? "\n " : " ", static_cast<unsigned>(single[b]));
  }
  std::fprintf(out, "\n};\n\nconst size_t kCp932PairCount = %zu;\nconst uint16_t kCp932Pairs[][2] = {",
               pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    std::fprintf(out, "%s{0x%X, 0x%X},", i % 4 == 0 ? "\n " : " ", pairs[i].first, pairs[i].second);
  }
  std::fprintf(out, "\n};\n\nconst size_t kCp932CharCount = %zu;\nconst uint32_t kCp932Chars[][2] = {",
               chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    std::fprintf(out, "%s{0x%X, 0x%X},", i % 4 == 0 ? "\n " : " ", chars[i].first, chars[i].second);
  }
  std::fprintf(out, "\n};\n\n}  // namespace zopdic\n");
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
