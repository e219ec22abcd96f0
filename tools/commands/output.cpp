// output.cpp -- the zopdic commands' writing.
#include "commands/output.h"

#include <cstdio>

#include "checks/encoding.h"
#include "system/output.h"
#include "text/display.h"

namespace zopdic {

int Print(const char* command, std::string_view text) {
  int e = WriteOut(stdout, text);
  return e ? OutputLost(stderr, command, e) : 0;
}

int PrintVersion(const char* command) {
  return Print(command, std::string("zopdic (zop) ") + ZOPDIC_VERSION + "\n");
}

void Writer::Flush() {
  if (error == 0) error = WriteOut(stdout, buffer);
  buffer.clear();
}

bool ReadConverted(const char* command, const std::string& path, DictionaryFile& file) {
  file = ReadDictionaryFile(path, true);
  switch (file.status) {
    case FileStatus::kRead:
      return true;
    case FileStatus::kCannotOpen:
      PrintText(stderr, "zopdic: %s: %s: cannot open the file (%s)\n", command, path.c_str(),
                file.open_error.c_str());
      return false;
    case FileStatus::kDoesNotConvert:
      break;
  }
  WriteText(stderr, file.report);
  uint32_t errors = file.conversion.errors;
  if (errors > 0) {
    PrintText(stderr, "zopdic: %s: %s: %s in converting it from UTF-8\n", command,
              path.c_str(), Counted(errors, "error", "errors").c_str());
  }
  return false;
}

}  // namespace zopdic
