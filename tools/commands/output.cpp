// output.cpp -- the zopdic commands' writing.
#include "commands/output.h"

#include <cstdio>

#include "checks/encoding.h"
#include "system/output.h"
#include "system/program.h"
#include "text/display.h"

namespace zopdic {

// The language is looked up once, so the translation and the formatting of args agree on it.
std::string Say(const char* message, const MessageArgs& args) {
  const Language language = ProcessLanguage();
  return FormatMessage(Translate(language, message), args, language);
}

// A result of WriteOut other than 0 is the error code, which OutputLost turns into a message on
// standard error and the exit status.
int Print(const char* command, std::string_view text) {
  int e = WriteOut(stdout, text);
  return e ? OutputLost(stderr, command, e) : 0;
}

int PrintVersion(const char* command) {
  return Print(command, std::string("zopdic (zop) ") + ZOPDIC_VERSION + "\n");
}

// After the first failed write error stays set, so later calls drop their text unwritten and keep
// that first errno. The buffer is emptied either way and cannot grow without bound. Since the
// destructor flushes too, a caller who wants the final error must call this before reading it.
void Writer::Flush() {
  if (error == 0) error = WriteOut(stdout, buffer);
  buffer.clear();
}

bool ReadConverted(const char* command, const std::string& path, DictionaryFile& file) {
  file = ReadDictionaryFile(path, true, Unconverted::kSkipped, ProcessLanguage());
  switch (file.status) {
    case FileStatus::kRead:
      return true;
    case FileStatus::kCannotOpen:
      WriteText(stderr, "zopdic: " + std::string(command) + ": " + path + ": " +
                            Say(N_("cannot open the file (%1$s)"), {file.open_error}) + "\n");
      return false;
    case FileStatus::kDoesNotConvert:
      // The text was read but has errors, which are reported below.
      break;
  }
  WriteText(stderr, file.report);
  uint32_t errors = file.conversion.errors;
  // With a count of 0 the report stands alone. With 3, the English summary ends in "3 errors in
  // converting it from UTF-8".
  if (errors > 0) {
    const PluralMessage m = NP_("%1$s error in converting it from UTF-8",
                                "%1$s errors in converting it from UTF-8");
    WriteText(stderr, "zopdic: " + std::string(command) + ": " + path + ": " +
                          Say(TranslatePlural(ProcessLanguage(), m.one, m.many, errors),
                              {std::to_string(errors)}) +
                          "\n");
  }
  return false;
}

}  // namespace zopdic
