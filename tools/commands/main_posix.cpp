// main_posix.cpp -- zopdic's entry on POSIX systems: the arguments as given.
#include "commands/commands.h"

int main(int argc, char** argv) { return zopdic::RunZopdic(argc, argv); }
