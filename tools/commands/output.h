// output.h -- what the zopdic commands write: their answers on standard output through
// one buffer, their reasons on standard error, and JSON Lines for scripts.
#ifndef ZOPDIC_COMMANDS_OUTPUT_H
#define ZOPDIC_COMMANDS_OUTPUT_H

#include <cstdint>
#include <string>
#include <string_view>

#include "problem.h"

#include "checks/encoding.h"
#include "text/convert.h"

namespace zopdic {

// The message in the language of the process's locale (ProcessLanguage), with args.
std::string Say(const char* message, const MessageArgs& args = {});

// Writes text to standard output. Returns the exit status: 0, or 1 when it was lost.
int Print(const char* command, std::string_view text);

// Writes the version, as Print does.
int PrintVersion(const char* command);

// Writes through one large buffer: a check of a large file can report a great deal.
struct Writer {
  std::string buffer;
  int error = 0;  // the errno of a write that failed
  ~Writer() { Flush(); }
  void Flush();
  void Put(std::string_view s) {
    buffer += s;
    if (buffer.size() > (1 << 16)) Flush();
  }
};


// Reads and converts the file for a command run with --from-utf8. Returns false, after
// the reason on standard error, when it cannot be read or does not convert.
bool ReadConverted(const char* command, const std::string& path, DictionaryFile& file);

}  // namespace zopdic

#endif  // ZOPDIC_COMMANDS_OUTPUT_H
