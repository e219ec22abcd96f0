// win32_test.cpp -- zopdic.exe with what only Windows has: names in UTF-16 that no
// ANSI code page holds, and the read-only attribute. The program is started by its wide
// command line, as Explorer and every Unicode shell start it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

namespace fs = std::filesystem;

struct WideRun {
  DWORD exit_code = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

HANDLE Inheritable(const fs::path& path) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs zopdic.exe with args (no argument holds a space or a quote) in dir.
WideRun Zopdic(const fs::path& dir, const std::vector<std::wstring>& args) {
  const fs::path program = fs::u8path(ZOPDIC_PATH);
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const std::wstring& a : args) line += L" " + a;
  const fs::path out_file = dir / L"stdout.txt", err_file = dir / L"stderr.txt";
  HANDLE out = Inheritable(out_file), err = Inheritable(err_file);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = INVALID_HANDLE_VALUE;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  WideRun r;
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     dir.c_str(), &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &r.exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  r.out = Slurp(out_file);
  r.err = Slurp(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  return r;
}

const std::string kUtf8 = "#ZopDic 1.00\n*Main\n\xE8\xA1\xA8\n";  // 表
const std::string kSjis = "#ZopDic 1.00\n*Main\n\x95\x5C\n";

// Names that code page 932 holds and names that it does not: each is converted, checked
// and sampled by its own name.
TEST(ZopdicWindows, FilesNamedInAnyScriptOpen) {
  struct Case {
    const char* label;
    std::wstring source, output;
    std::string output_utf8;
  };
  const Case kCases[] = {
      {"ASCII", L"mine.txt", L"mine.dic", "mine.dic"},
      {"Japanese", L"\x8F9E\x66F8.txt", L"\x683C\x8A00.dic", "\xE6\xA0\xBC\xE8\xA8\x80.dic"},
      {"Hangul", L"\xC0AC\xC804.txt", L"\xACB0\xACFC.dic", "\xEA\xB2\xB0\xEA\xB3\xBC.dic"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const fs::path dir = fs::u8path(zop_test::MakeTempDir());
    Spit(dir / c.source, kUtf8);
    WideRun r = Zopdic(dir, {L"convert", c.source, L"-o", c.output});
    EXPECT_EQ(0u, r.exit_code) << r.err;
    EXPECT_EQ(kSjis, Slurp(dir / c.output));
    r = Zopdic(dir, {L"check", c.output});
    EXPECT_EQ(0u, r.exit_code) << r.err;
    EXPECT_EQ(c.output_utf8 + ": no problems\n", r.out);
    r = Zopdic(dir, {L"sample", L"-n", L"2", L"--seed", L"1", c.output});
    EXPECT_EQ(0u, r.exit_code) << r.err;
    EXPECT_EQ("\xE8\xA1\xA8\n\xE8\xA1\xA8\n", r.out);  // LF alone: a binary stream
  }
}

// A read-only file is refused, and kept, as one the user may not write is on POSIX
// systems; the reason is the C runtime's text for EACCES.
TEST(ZopdicWindows, ConvertRefusesAReadOnlyFile) {
  const fs::path dir = fs::u8path(zop_test::MakeTempDir());
  Spit(dir / L"mine.txt", kUtf8);
  Spit(dir / L"out.dic", "old");
  ASSERT_TRUE(SetFileAttributesW((dir / L"out.dic").c_str(), FILE_ATTRIBUTE_READONLY));
  WideRun r = Zopdic(dir, {L"convert", L"mine.txt", L"-o", L"out.dic"});
  EXPECT_EQ(1u, r.exit_code);
  EXPECT_EQ(std::string("zopdic: convert: out.dic: cannot write the file (") +
                std::strerror(EACCES) + ")\n",
            r.err);
  EXPECT_EQ("old", Slurp(dir / L"out.dic"));
  SetFileAttributesW((dir / L"out.dic").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

namespace {

const std::string kTiny = "#ZopDic 1.00\r\n*Main\r\nabc\r\n";

// What Windows programs do with their command line: wildcards expanded unless quoted, a
// pattern that matches nothing named, /? as --help, a dropped file checked, device names
// refused where a dictionary is read and written where the output goes, \\?\ names as
// they are. Each row is the command line after the program's name.
TEST(ZopdicWindows, CommandLinesAsWindowsProgramsTakeThem) {
  const fs::path dir = fs::u8path(zop_test::MakeTempDir());
  Spit(dir / L"a.dic", kTiny);
  Spit(dir / L"b.dic", kTiny);
  fs::create_directory(dir / L"sub dir");
  Spit(dir / L"sub dir" / L"c.dic", kTiny);
  Spit(dir / L"mine.txt", kUtf8);
  const std::wstring literal = L"\\\\?\\" + fs::absolute(dir / L"a.dic").wstring();
  const std::u8string u8 = fs::path(literal).u8string();
  const std::string literal_utf8(u8.begin(), u8.end());
  const std::string device = ": error: cannot open the file (a Windows device name, not a file)";
  struct Case {
    const char* label;
    std::vector<std::wstring> args;
    DWORD status;
    std::string out;  // what standard output begins with
  };
  const Case kCases[] = {
      {"a pattern gives the files it matches, in order", {L"check", L"*.dic"}, 0,
       "a.dic: no problems\nb.dic: no problems\n"},
      {"a pattern with a quoted part is taken as typed", {L"check", L"\"sub dir\"\\?.dic"}, 1,
       "sub dir\\?.dic: error: cannot open the file (no file matches)"},
      {"an unquoted pattern in a folder", {L"check", L"sub*\\*.dic"}, 1,
       "sub*\\*.dic: error: cannot open the file (no file matches)"},
      {"a quoted pattern is the name as typed", {L"check", L"\"*.dic\""}, 1,
       "*.dic: error: cannot open the file (no file matches)"},
      {"a pattern that matches nothing is named", {L"check", L"a.dic", L"*.none"}, 1,
       "a.dic: no problems\n*.none: error: cannot open the file (no file matches)"},
      {"a \\\\?\\ name is no pattern", {L"check", literal}, 0, literal_utf8 + ": no problems\n"},
      {"/? is the program's help", {L"/?"}, 0, "Usage: zopdic COMMAND"},
      {"/? after a command is its help", {L"stats", L"/?"}, 0, "Usage: zopdic stats FILE"},
      {"a file and no command is checked", {L"a.dic"}, 0, "a.dic: no problems\n"},
      {"con.dic is a device", {L"check", L"con.dic"}, 1, "con.dic" + device},
      {"aux.dic is a device", {L"check", L"AUX.dic"}, 1, "AUX.dic" + device},
      {"nul is a device", {L"check", L"nul"}, 1, "nul" + device},
      {"com1.txt is a device", {L"check", L"sub\\com1.txt"}, 1, "sub\\com1.txt" + device},
      {"-o nul writes to the device", {L"convert", L"mine.txt", L"-o", L"nul"}, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    WideRun r = Zopdic(dir, c.args);
    EXPECT_EQ(c.status, r.exit_code) << r.err;
    EXPECT_EQ(0u, r.out.rfind(c.out, 0)) << r.out;
  }
  EXPECT_NE(std::string::npos, Zopdic(dir, {L"/?"}).out.find("See README-Windows.txt"));
  const std::string refused = "cannot open the file (a Windows device name, not a file)\n";
  EXPECT_EQ("zopdic: sample: nul: " + refused, Zopdic(dir, {L"sample", L"nul"}).err);
  EXPECT_EQ("zopdic: stats: con.dic: " + refused, Zopdic(dir, {L"stats", L"con.dic"}).err);
}

// A file that another program holds open without sharing is in use, not forbidden: read
// by check and sample, and replaced by convert -o.
TEST(ZopdicWindows, AFileHeldOpenByAnotherProgramIsInUse) {
  const fs::path dir = fs::u8path(zop_test::MakeTempDir());
  Spit(dir / L"held.dic", kTiny);
  Spit(dir / L"mine.txt", kUtf8);
  HANDLE held = CreateFileW((dir / L"held.dic").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  WideRun r = Zopdic(dir, {L"check", L"held.dic"});
  EXPECT_EQ(1u, r.exit_code);
  EXPECT_EQ(0u, r.out.rfind("held.dic: error: cannot open the file (in use by another program)", 0))
      << r.out;
  r = Zopdic(dir, {L"sample", L"held.dic"});
  EXPECT_EQ("zopdic: sample: held.dic: cannot open the file (in use by another program)\n", r.err);
  r = Zopdic(dir, {L"convert", L"mine.txt", L"-o", L"held.dic"});
  EXPECT_EQ(1u, r.exit_code);
  EXPECT_EQ("zopdic: convert: held.dic: cannot write the file (in use by another program)\n",
            r.err);
  CloseHandle(held);
  EXPECT_EQ(kTiny, Slurp(dir / L"held.dic"));
}

}  // namespace
