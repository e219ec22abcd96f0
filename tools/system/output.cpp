// output.cpp -- checked writes to standard output, and messages.
#include "system/output.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace zopdic {

// Text reaches a stream through WriteText, from PrintText once formatted or from WriteOut, which
// hands back the errno that OutputLost can turn into a message and exit status 1.
int WriteBytes(std::FILE* stream, std::string_view bytes) {
  // Cleared so that an older error is not reported; a failure that sets none gives EIO.
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    return errno ? errno : EIO;
  }
  return 0;
}

void PrintText(std::FILE* stream, const char* format, ...) {
  char small[512];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The first vsnprintf uses up args, so a second formatting needs its own copy.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  std::string text;
  // A length of 512 already fails here, since the terminating zero needs a byte too.
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  WriteText(stream, text);
}

int WriteOut(std::FILE* out, std::string_view bytes) {
  if (std::ferror(out)) return EIO;  // its reason was reported when it failed
  return WriteText(out, bytes);
}

int OutputLost(std::FILE* err, const char* command, int error) {
  PrintText(err, "zopdic: %s%scannot write to standard output (%s)\n", command,
            *command ? ": " : "", std::strerror(error));
  return 1;
}

}  // namespace zopdic
