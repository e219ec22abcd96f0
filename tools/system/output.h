// output.h -- what the commands write: their text on standard output and error, through
// one function that knows a Windows console from a file or a pipe; standard output
// checked at every write, so that lost output ends a command with status 1; and the output
// file of convert, written so that it holds either what it held or all of the new bytes.
#ifndef ZOPDIC_OUTPUT_H
#define ZOPDIC_OUTPUT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace zopdic {

// Writes text to stream and flushes it: its bytes as they are to a file or a pipe; on a
// Windows console, each line that is UTF-8 as UTF-16, so that it shows whatever the
// console's code page is, and each line that is not (the Shift_JIS of sample --raw) as its
// bytes. A line's bytes are decoded alone: a caller writes whole lines, or whole texts.
// Returns 0, or the errno of the write that failed.
int WriteText(std::FILE* stream, std::string_view text);

// What WriteText does with a stream that is not a Windows console: fwrite and fflush.
int WriteBytes(std::FILE* stream, std::string_view bytes);

// Writes a message made as printf makes it, by WriteText; a message whose writing fails
// is lost, as fprintf's would be.
// (mingw-w64's printf is the C runtime's unless told otherwise, and its formats are
// checked as GNU's because libstdc++ tells it so; clang knows no gnu_printf.)
#if defined(__MINGW32__)
__attribute__((format(gnu_printf, 2, 3)))
#else
__attribute__((format(printf, 2, 3)))
#endif
void PrintText(std::FILE* stream, const char* format, ...);

// Writes bytes to out and flushes it. Returns 0, or the errno of the write that failed
// (also when an earlier write to out failed).
int WriteOut(std::FILE* out, std::string_view bytes);

// Writes "zopdic: COMMAND: cannot write to standard output (REASON)" to err, with the
// system's text for error as REASON (no "COMMAND: " when command is empty). Returns 1,
// the exit status of a command whose output was lost.
int OutputLost(std::FILE* err, const char* command, int error);

// Writes bytes to the file at path:
// - a regular file, or none, is replaced by a new file written beside it and renamed to
//   path; a file that the process may not write is refused (EACCES), and the new file
//   keeps the old one's mode, and its owner and group where the process may set them;
// - a symbolic link is left as it is and what it names is written, by the same rules
//   (a link that names nothing is refused: ENOENT);
// - a device, a FIFO or any other file that is not regular is opened and written, never
//   replaced; a directory is refused (EISDIR).
// Returns false, with the system's text in error, when it cannot.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace zopdic

#endif  // ZOPDIC_OUTPUT_H
