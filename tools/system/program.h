// program.h -- what a long-running command asks of the system about itself: where its
// program file is, for starting it again, and writes to a reader that has gone.
#ifndef ZOPDIC_SYSTEM_PROGRAM_H
#define ZOPDIC_SYSTEM_PROGRAM_H

#include <string>

namespace zopdic {

// The path (UTF-8) of the running program's file, or empty when the system cannot say.
std::string ProgramPath();

// Makes a write to a pipe whose reader has gone fail, rather than end the program.
void IgnoreBrokenPipes();

}  // namespace zopdic

#endif  // ZOPDIC_SYSTEM_PROGRAM_H
