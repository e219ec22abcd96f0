// output.cpp -- checked writes to standard output.
#include "system/output.h"

#include <cerrno>
#include <cstring>

namespace zopdic {

int WriteOut(std::FILE* out, std::string_view bytes) {
  if (std::ferror(out)) return EIO;  // its reason was reported when it failed
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) {
    return errno ? errno : EIO;
  }
  return 0;
}

int OutputLost(std::FILE* err, const char* command, int error) {
  std::fprintf(err, "zopdic: %s%scannot write to standard output (%s)\n", command,
               *command ? ": " : "", std::strerror(error));
  return 1;
}

}  // namespace zopdic
