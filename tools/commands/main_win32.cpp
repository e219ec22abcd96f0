// main_win32.cpp -- zopdic's entry on Windows: the arguments read from the wide command
// line as the C runtime splits it, wildcards expanded as Windows programs expand them, /?
// as --help, a file with no command (a file dropped on the program) checked, and the
// standard streams in binary mode, so that dictionaries and the server's messages pass
// byte for byte (text mode writes LF as CR LF and stops reading at 0x1A).
#include <windows.h>

#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "messages.h"
#include "system/output.h"
#include "system/program.h"
#include "system/wide_win32.h"

namespace {

using zopdic::N_;

// One argument of the command line, and whether any of it was in quotes.
struct Argument {
  std::wstring text;
  bool quoted = false;
};

// The arguments of a command line as the C runtime splits them: the program's name up
// to its closing quote or the first blank; then blank-separated arguments, where 2n
// backslashes before a quote are n and the quote opens or closes a quoted part, 2n+1
// are n and a quote, "" in a quoted part is a quote, and other backslashes stay.
std::vector<Argument> SplitCommandLine(const wchar_t* line) {
  std::vector<Argument> args;
  Argument program;
  if (*line == L'"') {
    for (++line; *line && *line != L'"'; ++line) program.text += *line;
    if (*line) ++line;
  } else {
    for (; *line && *line != L' ' && *line != L'\t'; ++line) program.text += *line;
  }
  args.push_back(program);
  for (;;) {
    while (*line == L' ' || *line == L'\t') ++line;
    if (!*line) break;
    Argument a;
    bool in_quotes = false;
    while (*line && (in_quotes || (*line != L' ' && *line != L'\t'))) {
      size_t slashes = 0;
      while (*line == L'\\') {
        ++slashes;
        ++line;
      }
      if (*line == L'"') {
        a.text.append(slashes / 2, L'\\');
        if (slashes % 2 == 1) {
          a.text += L'"';
        } else if (in_quotes && line[1] == L'"') {
          a.text += L'"';
          ++line;
        } else {
          in_quotes = !in_quotes;
          a.quoted = true;
        }
        ++line;
      } else {
        a.text.append(slashes, L'\\');
        if (*line && (in_quotes || (*line != L' ' && *line != L'\t'))) a.text += *line++;
      }
    }
    args.push_back(a);
  }
  return args;
}

// The names of the files that pattern (a wildcard in its last part) matches, each with
// the pattern's folder before it, in the order of their UTF-16 names; none when no file
// matches.
std::vector<std::wstring> Expand(const std::wstring& pattern) {
  const size_t cut = pattern.find_last_of(L"\\/:");
  const std::wstring folder = cut == std::wstring::npos ? L"" : pattern.substr(0, cut + 1);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(folder + name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Whether an argument is a pattern to expand: unquoted, a wildcard in its last part, and
// not a name in the \\?\ or \\.\ namespaces, whose ? is no wildcard.
bool IsPattern(const Argument& a) {
  if (a.quoted || zopdic::IsLiteralPath(a.text)) return false;
  const size_t cut = a.text.find_last_of(L"\\/:");
  const size_t last = cut == std::wstring::npos ? 0 : cut + 1;
  return a.text.find_first_of(L"*?", last) != std::wstring::npos;
}

// Whether path (UTF-8) names a file that is there, not a folder.
bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(zopdic::Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the console that this program writes to closes when it ends: the program is
// the console's one process, as when Explorer started it for a file dropped on it.
bool OwnsItsConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

// Keeps the console open until a key is pressed, so that what was written can be read.
void WaitForAKey() {
  zopdic::WriteText(stderr, zopdic::Translate(zopdic::ProcessLanguage(),
                                              N_("Press a key to close this window.\n")));
  _getwch();
}

}  // namespace

int wmain(int, wchar_t**) {
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  std::vector<std::string> args;
  bool first = true;
  for (const Argument& a : SplitCommandLine(GetCommandLineW())) {
    if (first) {
      args.push_back(zopdic::Narrow(a.text.c_str()));
      first = false;
    } else if (!a.quoted && a.text == L"/?") {
      args.push_back("--help");
    } else if (std::vector<std::wstring> names = IsPattern(a) ? Expand(a.text)
                                                               : std::vector<std::wstring>();
               !names.empty()) {
      for (const std::wstring& name : names) args.push_back(zopdic::Narrow(name.c_str()));
    } else {
      args.push_back(zopdic::Narrow(a.text.c_str()));  // a pattern that matched nothing too
    }
  }
  // A file and no command: what Explorer gives for a file dropped on the program.
  const bool dropped = args.size() == 2 && !args[1].empty() && args[1][0] != '-' &&
                       !zopdic::IsCommandName(args[1].c_str()) && IsFile(args[1]);
  if (dropped) args.insert(args.begin() + 1, "check");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = zopdic::RunZopdic(static_cast<int>(args.size()), argv.data());
  if (dropped && OwnsItsConsole()) {
    std::fflush(stdout);
    WaitForAKey();
  }
  return status;
}
