// console_posix.cpp -- the workbench's text on POSIX systems: a terminal takes the bytes
// as they are, as a file or a pipe does.
#include "system/output.h"

namespace zopdic {

int WriteText(std::FILE* stream, std::string_view text) { return WriteBytes(stream, text); }

}  // namespace zopdic
