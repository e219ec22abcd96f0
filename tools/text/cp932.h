// cp932.h -- the characters of code page 932 as editors, iconv and Windows read them, and
// the columns an editor shows. The engine's own byte classes (text.h) read 0xF0-0xFC as
// characters of their own; everything the workbench shows a person counts with these.
#ifndef ZOPDIC_CP932_H
#define ZOPDIC_CP932_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zopdic {

// A byte that begins a double-byte character: the JIS rows, the user-defined rows and
// the IBM extensions.
constexpr bool IsCp932LeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte that ends a double-byte character.
constexpr bool IsCp932TrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// The bytes of the character that begins the n bytes at p (n >= 1): 2 for a lead byte
// with its trail byte, else 1 (a single-byte character, or a byte that begins none).
constexpr size_t Cp932CharLength(const unsigned char* p, size_t n) {
  return n >= 2 && IsCp932LeadByte(p[0]) && IsCp932TrailByte(p[1]) ? 2 : 1;
}

// The characters of bytes[begin, end) as an editor counts them: one for each character,
// and one for each byte that begins none. A pair cut by end counts its lead byte alone.
inline uint64_t Cp932Characters(std::string_view bytes, size_t begin, size_t end) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  uint64_t n = 0;
  for (size_t i = begin; i < end; ++n) i += Cp932CharLength(p + i, end - i);
  return n;
}

}  // namespace zopdic

#endif  // ZOPDIC_CP932_H
