// commands.h -- the commands of zopdic, one file each in this folder, and their table.
// A command takes the arguments after its name and returns the program's exit status.
#ifndef ZOPDIC_COMMANDS_COMMANDS_H
#define ZOPDIC_COMMANDS_COMMANDS_H

namespace zopdic {

// A row of the command table: what runs the command, and how the program's help names it.
struct Command {
  const char* name;
  const char* synopsis;  // "check FILE..."
  const char* summary;   // what it does, in a line of the help
  int (*run)(int argc, char** argv);
};

int RunCheckCommand(int argc, char** argv);    // check.cpp
int RunSampleCommand(int argc, char** argv);   // sample.cpp
int RunStatsCommand(int argc, char** argv);    // stats.cpp
int RunConvertCommand(int argc, char** argv);  // convert.cpp
int RunLspCommand(int argc, char** argv);      // lsp.cpp
int RunImportCommand(int argc, char** argv);   // import.cpp

// The program: its arguments, as UTF-8, chosen among the commands (zopdic.cpp); main
// (main_posix.cpp, main_win32.cpp) gives them in the system's way.
int RunZopdic(int argc, char** argv);

// Whether name is the name of one of the commands. Never fails.
bool IsCommandName(const char* name);

}  // namespace zopdic

#endif  // ZOPDIC_COMMANDS_COMMANDS_H
