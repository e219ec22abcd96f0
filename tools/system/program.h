// program.h -- what a long-running command asks of the system about itself: where its
// program file is, for starting it again, and writes to a reader that has gone.
#ifndef ZOPDIC_SYSTEM_PROGRAM_H
#define ZOPDIC_SYSTEM_PROGRAM_H

#include <string>

#include "messages.h"

namespace zopdic {

// The path (UTF-8) of the running program's file, or empty when the system cannot say.
std::string ProgramPath();

// Makes a write to a pipe whose reader has gone fail, rather than end the program.
void IgnoreBrokenPipes();

// The language of the process's messages, as ChooseLanguage chooses it from LC_ALL,
// LC_MESSAGES, LANG and LANGUAGE; where none is set, English on POSIX systems and the
// user's UI language (GetUserDefaultUILanguage) on Windows.
Language ProcessLanguage();

}  // namespace zopdic

#endif  // ZOPDIC_SYSTEM_PROGRAM_H
