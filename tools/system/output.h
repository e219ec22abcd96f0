// output.h -- what the commands write: standard output checked at every write, so that
// lost output ends a command with status 1, and the output file of convert, written so
// that it holds either what it held or all of the new bytes.
#ifndef ZOPDIC_OUTPUT_H
#define ZOPDIC_OUTPUT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace zopdic {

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
