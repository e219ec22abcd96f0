// stray.h -- the bytes of a Shift_JIS dictionary that are no character of code page 932 but
// that the library reads as they are: what each is, and what each tool that reads and
// writes the file makes of it. Every face that tells of such a byte says it from here.
#ifndef ZOPDIC_STRAY_H
#define ZOPDIC_STRAY_H

#include <cstdint>

#include "messages.h"

namespace zopdic {

// The tools that read and write an author's Shift_JIS file.
enum class Tool : uint8_t {
  kVim,      // Vim and Neovim with the plugin of editors/vim
  kVsCode,   // VS Code, whose Shift_JIS is iconv-lite's
  kNotepad,  // Notepad and every tool on Windows' code page 932
  kIconv,    // tools on glibc's iconv (iconv(1), and zopdic convert before this table)
};
constexpr int kTools = 4;

// What a tool does with such a byte when it reads the file and writes it back.
enum class Fate : uint8_t {
  kKept,     // the same byte comes back
  kToQuery,  // it comes back as '?' (0x3F)
  kChanged,  // it comes back as some other character
  kRefused,  // the tool refuses the file
};

struct StrayByte {
  uint8_t byte;        // the byte; 0 in the row of a lead byte without its second byte
  uint32_t windows;    // the character that Windows' code page 932 reads it as (and that
                       // zopdic convert writes for it), 0 when none
  Fate fate[kTools];   // by Tool
  const char* format;  // the warning: %1$s the byte ("0x80"), %2$s the character of
                       // Windows ("U+0080")
};

// The warnings, one for each set of fates that the rows below have.
constexpr const char* kStrayKeptFormat = N_(
    "the byte %1$s is no character of Shift_JIS, and the library reads it as it is: Vim and "
    "Neovim with the plugin keep it, and so do VS Code and Notepad, which show it as %2$s; "
    "tools on glibc's iconv refuse it, and zopdic convert writes it as %2$s, as Windows' code "
    "page 932 does");
constexpr const char* kStrayToQueryFormat = N_(
    "the byte %1$s is no character of Shift_JIS, and the library reads it as it is: Vim and "
    "Neovim with the plugin keep it, and so does Notepad, which shows it as %2$s; VS Code "
    "writes it back as '?' (0x3F), tools on glibc's iconv refuse it, and zopdic convert writes "
    "it as %2$s, as Windows' code page 932 does");
constexpr const char* kLoneLeadFormat = N_(
    "the lead byte %1$s has no second byte, and the library reads it as it is: Vim and Neovim "
    "with the plugin keep it; VS Code writes it back as '?' (0x3F), Notepad as another "
    "character, and tools on glibc's iconv refuse it");

// One row for each byte, and the last for a lead byte without its second byte.
constexpr StrayByte kStrayBytes[] = {
    {0x80, 0x0080, {Fate::kKept, Fate::kKept, Fate::kKept, Fate::kRefused}, kStrayKeptFormat},
    {0xA0, 0xF8F0, {Fate::kKept, Fate::kToQuery, Fate::kKept, Fate::kRefused}, kStrayToQueryFormat},
    {0xFD, 0xF8F1, {Fate::kKept, Fate::kToQuery, Fate::kKept, Fate::kRefused}, kStrayToQueryFormat},
    {0xFE, 0xF8F2, {Fate::kKept, Fate::kToQuery, Fate::kKept, Fate::kRefused}, kStrayToQueryFormat},
    {0xFF, 0xF8F3, {Fate::kKept, Fate::kToQuery, Fate::kKept, Fate::kRefused}, kStrayToQueryFormat},
    {0, 0, {Fate::kKept, Fate::kToQuery, Fate::kChanged, Fate::kRefused}, kLoneLeadFormat},
};

// The row of a byte that stands alone, or null when the byte is none of them.
constexpr const StrayByte* FindStrayByte(uint8_t b) {
  for (const StrayByte& s : kStrayBytes) {
    if (s.byte != 0 && s.byte == b) return &s;
  }
  return nullptr;
}

// The row of the byte that Windows reads as the character cp, or null.
constexpr const StrayByte* FindStrayCharacter(uint32_t cp) {
  for (const StrayByte& s : kStrayBytes) {
    if (s.byte != 0 && s.windows == cp) return &s;
  }
  return nullptr;
}

// The row of a lead byte without its second byte.
constexpr const StrayByte& LoneLeadByte() {
  return kStrayBytes[sizeof kStrayBytes / sizeof kStrayBytes[0] - 1];
}

}  // namespace zopdic

#endif  // ZOPDIC_STRAY_H
