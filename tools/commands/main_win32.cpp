// main_win32.cpp -- zopdic's entry on Windows: the arguments in UTF-16 turned to UTF-8,
// and the standard streams in binary mode, so that dictionaries and the server's
// messages pass byte for byte (text mode writes LF as CR LF and stops reading at 0x1A).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "system/wide_win32.h"

int wmain(int argc, wchar_t** wargv) {
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(zopdic::Narrow(wargv[i]));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return zopdic::RunZopdic(argc, argv.data());
}
