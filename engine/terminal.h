// terminal.h -- Shift_JIS text shown on a terminal in the terminal's own encoding.
// Only a terminal under a UTF-8 locale (or a Windows console) gets converted text; pipes
// and files get the bytes.
#ifndef ZOP_TERMINAL_H
#define ZOP_TERMINAL_H

#include <cstdio>
#include <string_view>

namespace zop {

// True when out is a terminal and the codeset of the program's locale (LC_CTYPE as the
// program set it; the library never sets it) is UTF-8. Always false on Windows, where
// WriteText finds a console itself. Never fails.
bool IsUtf8Terminal(std::FILE* out);

// Writes the Shift_JIS (code page 932) bytes of text to out: as they are unless utf8,
// converted to UTF-8 when it is. A byte that does not convert (one that the code page
// does not map, or the lead byte of a broken or cut-off double-byte character) is
// written as U+FFFD and the conversion goes on after it. Without a converter the bytes
// are written as they are. On Windows, where utf8 is not read, a stream that is a console
// gets the text as UTF-16 through WriteConsoleW, with the same U+FFFD, after what the
// stream held; any other stream gets the bytes. Never fails; write errors stay with the
// stream (a console's are dropped).
void WriteText(std::FILE* out, std::string_view text, bool utf8);

}  // namespace zop

#endif  // ZOP_TERMINAL_H
