// cp932_table.h -- code page 932 as the host's iconv(3) converts it, for the table-based
// converter of the builds whose C library has none (the WebAssembly module, Windows).
// The tables are generated at build time by cp932_table_gen.
#ifndef ZOPDIC_CP932_TABLE_H
#define ZOPDIC_CP932_TABLE_H

#include <cstddef>
#include <cstdint>

namespace zopdic {

// For each byte: its character's code point + 1, 0xFFFFFFFF for a lead byte, or 0 for a
// byte that is no character.
extern const uint32_t kCp932Single[256];

// Every byte pair that is a character, as { lead << 8 | trail, code point }, by pair.
extern const size_t kCp932PairCount;
extern const uint16_t kCp932Pairs[][2];

// Every character that code page 932 holds, as { code point, bytes }, by code point;
// bytes is one byte, lead << 8 | trail, or kCp932Nothing for a character that converts
// to no bytes at all.
constexpr uint32_t kCp932Nothing = 0x10000;
extern const size_t kCp932CharCount;
extern const uint32_t kCp932Chars[][2];

}  // namespace zopdic

#endif  // ZOPDIC_CP932_TABLE_H
