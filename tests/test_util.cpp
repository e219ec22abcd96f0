// test_util.cpp -- temporary files, child processes and CP932 conversion for the tests.
#include "test_util.h"

#ifdef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <iconv.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace zop_test {

#ifndef _WIN32
namespace {

// The static is filled by the first call and kept for the whole process, so every temporary file
// and folder of one test program shares this root.
const std::string& TempRoot() {
  static std::string root = [] {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR counts only when it is set and not empty; otherwise the folder goes under /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zop-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer that ends in a null
    // byte.
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    std::string dir = buf.data();
    // The exit handler is a plain function pointer and can capture nothing, hence the statics.
    // Being constructed before atexit is called, the string is still alive when the handler runs.
    static std::string cleanup_dir = dir;
    static pid_t owner = getpid();  // children that exit() must not remove it
    std::atexit([] {
      if (getpid() != owner) return;
      std::string cmd = "rm -rf '" + cleanup_dir + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    });
    return dir;
  }();
  return root;
}

// terminal_fd is -1 without a terminal; a terminal's end reads as an error (EIO) once
// the child has closed it.
ChildResult Collect(pid_t pid, int out_fd, int err_fd, int terminal_fd = -1) {
  ChildResult r;
  // Read every stream without letting any fill up.
  std::string* bufs[3] = {&r.out, &r.err, &r.terminal};
  // Slot i here belongs to bufs[i]; a slot of -1 is closed, or was never there, and is skipped.
  int fds[3] = {out_fd, err_fd, terminal_fd};
  int open_count = terminal_fd < 0 ? 2 : 3;
  while (open_count > 0) {
    fd_set set;
    // select overwrites the set with the streams that are ready, so it is built again on each
    // pass.
    FD_ZERO(&set);
    int maxfd = -1;
    for (int fd : fds) {
      if (fd >= 0) {
        FD_SET(fd, &set);
        if (fd > maxfd) maxfd = fd;
      }
    }
    if (select(maxfd + 1, &set, nullptr, nullptr, nullptr) < 0) break;
    for (int i = 0; i < 3; ++i) {
      if (fds[i] >= 0 && FD_ISSET(fds[i], &set)) {
        char buf[65536];
        ssize_t n = read(fds[i], buf, sizeof buf);
        // Zero is the end of the stream and a negative result an error; either one retires the
        // slot, and the loop ends when the last slot is gone.
        if (n <= 0) {
          close(fds[i]);
          fds[i] = -1;
          --open_count;
        } else {
          bufs[i]->append(buf, static_cast<size_t>(n));
        }
      }
    }
  }
  int status = 0;
  // Waiting comes after the reading: a child blocked on a full pipe would never exit if the parent
  // waited for it first.
  waitpid(pid, &status, 0);
  // An exit with 3 gives 3; a child ended by a signal gives -1, which no real exit status can
  // equal.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool MakeDirectory(const std::string& dir) { return mkdir(dir.c_str(), 0700) == 0; }

}  // namespace

std::string Sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  // CP932 needs at most two bytes for a character and UTF-8 at least one, so this is always
  // enough. A kanji of 3 bytes gets a buffer of 10, fills 2 and leaves out_left at 8, and the
  // final resize cuts the string to 2.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t out_left = out.size();
  size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  // Closed before the result is checked, so that the throw below does not leak the converter.
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("cannot convert to CP932");
  out.resize(out.size() - out_left);
  return out;
}

// The body runs in a forked copy of the test: it sees the test's variables, but what it changes in
// memory is lost to the parent. Only its return value and its output come back.
ChildResult RunInChild(const std::function<int()>& body) {
  // Text still in the stdio buffers would be copied by fork and written a second time by the
  // child, into the captured output.
  std::fflush(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    close(out[1]);
    close(err[1]);
    // Standard input is at its end from the start, so a body that reads it does not wait for a
    // keyboard.
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    int code = body();
    // _exit flushes no stdio buffers and runs no exit handlers, so the body's buffered output has
    // to be pushed out here.
    std::fflush(nullptr);
    _exit(code);
  }
  // The parent must give up its write ends, or the pipes would never report their end and Collect
  // would not return.
  close(out[1]);
  close(err[1]);
  return Collect(pid, out[0], err[0]);
}

ChildResult RunOnTerminal(const std::function<int()>& body, int streams,
                          const std::string& input) {
  std::fflush(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  termios raw{};
  // Raw mode turns off echo and the change of a line feed to CR LF, so the captured terminal text
  // is what the child wrote, without the typed input.
  cfmakeraw(&raw);
  int terminal = -1;
  // forkpty makes the new terminal the child's controlling terminal and its streams 0, 1 and 2. A
  // stream not named in the flags is then moved to its pipe, while the terminal itself stays
  // reachable even with both moved.
  pid_t pid = forkpty(&terminal, nullptr, &raw, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (!(streams & kStdoutOnTerminal)) dup2(out[1], 1);
    if (!(streams & kStderrOnTerminal)) dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  close(out[1]);
  close(err[1]);
  // The input is typed before anything is read; it waits in the terminal until the child asks for
  // it.
  if (write(terminal, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot type on the terminal");
  }
  return Collect(pid, out[0], err[0], terminal);
}

ChildResult RunCommand(const std::string& dir, const std::string& command) {
  return RunInChild([&] {
    if (chdir(dir.c_str()) != 0) return 127;
    // execl returns only when it fails. On success the shell replaces the child, and the flush and
    // _exit in RunInChild are not reached; 127 is also what a shell reports for a command it
    // cannot find.
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

ChildResult RunProgram(const std::string& dir, const std::string& program,
                       const std::vector<std::string>& args) {
  return RunInChild([&] {
    if (chdir(dir.c_str()) != 0) return 127;
    // The list starts with the program's own name and ends with a null pointer, as execv requires.
    // The pointers lead into program and args, which outlive the call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // No shell and no PATH search are involved: arguments arrive unchanged, and a relative program
    // path is resolved from dir, after the chdir.
    execv(program.c_str(), argv.data());
    return 127;
  });
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
      // added and the quoting reopened: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// POSIX text streams do not translate line ends, so there is nothing to undo.
std::string FromTextStream(const std::string& written) { return written; }

#else  // _WIN32
// On Windows a child process is a program started afresh. Its output goes to files,
// read once it has ended, so neither stream can fill up and stall it. The paths the
// tests use are Unix paths (wine maps the Unix root to the current drive), so the
// temporary files lie under /tmp on that drive when it has one.
namespace {

// Set in a child of RunInChild: which call of RunInChild in the test runs its body,
// where its standard output and error go, and the temporary folder of the parent.
constexpr const char* kChildCallVar = "ZOP_TEST_CHILD_CALL";
constexpr const char* kChildOutVar = "ZOP_TEST_CHILD_OUT";
constexpr const char* kChildErrVar = "ZOP_TEST_CHILD_ERR";
constexpr const char* kChildTmpVar = "ZOP_TEST_CHILD_TMP";

// An unset variable and an empty one look the same to the callers.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Zero means the parent: atoi gives 0 for the missing variable, and calls are counted from 1. The
// value is kept from the first use, so the variables RunInChild sets for its children cannot
// change it later.
int ChildCall() {
  static const int call = std::atoi(Env(kChildCallVar).c_str());
  return call;
}

const std::string& TempRoot() {
  static std::string root = [] {
    std::string base = Env(kChildTmpVar);  // a child keeps its files in the parent's folder
    const bool child = !base.empty();
    if (!child) base = Env("TMPDIR");
    if (base.empty() && std::filesystem::is_directory("/tmp")) base = "/tmp";
    if (base.empty()) {
      char buf[MAX_PATH + 1];
      DWORD n = GetTempPathA(sizeof buf, buf);
      if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
      base.assign(buf, n);
    }
    std::string dir;
    // A folder left by an earlier process with the same id is passed over: for process 1234 the
    // names tried are zop-test-1234-0, then zop-test-1234-1. Any other error ends the search.
    for (int attempt = 0;; ++attempt) {
      dir = base + "/zop-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(attempt);
      if (CreateDirectoryA(dir.c_str(), nullptr)) break;
      if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + dir);
    }
    // A child's folder lies inside the parent's and goes away with it, so only the parent
    // registers the removal.
    if (!child) {
      static std::string cleanup_dir = dir;
      std::atexit([] {
        // The overload with an error code is used because an exception leaving an exit handler
        // would terminate the program.
        std::error_code ignored;
        std::filesystem::remove_all(cleanup_dir, ignored);
      });
    }
    return dir;
  }();
  return root;
}

// Reads in binary, so CR LF pairs are kept. A file that cannot be opened yields an empty string,
// not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD disposition) {
  // TRUE marks the handle as inheritable; without it the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return h;
}

// Starts command_line (program taken from it unless given) in dir with stdin from NUL
// and stdout and stderr into the files out and err (NUL when empty), and waits for it.
int Spawn(const std::string& program, std::string command_line, const std::string& dir,
          const std::string& out, const std::string& err) {
  std::fflush(nullptr);
  HANDLE in_h = OpenInheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out_h = out.empty() ? OpenInheritable("NUL", GENERIC_WRITE, OPEN_EXISTING)
                             : OpenInheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err_h = err.empty() ? OpenInheritable("NUL", GENERIC_WRITE, OPEN_EXISTING)
                             : OpenInheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_h;
  startup.hStdOutput = out_h;
  startup.hStdError = err_h;
  PROCESS_INFORMATION process{};
  // The command line is a by-value parameter because CreateProcessA takes a writable buffer. TRUE
  // lets the child inherit the three handles.
  BOOL started = CreateProcessA(program.empty() ? nullptr : program.c_str(), command_line.data(),
                                nullptr, nullptr, TRUE, 0, nullptr,
                                dir.empty() ? nullptr : dir.c_str(), &startup, &process);
  // The child holds its own copies by now, so the parent's can go whether or not the start
  // succeeded.
  CloseHandle(in_h);
  CloseHandle(out_h);
  CloseHandle(err_h);
  // The same code that a failed exec gives in the POSIX branch.
  if (!started) return 127;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  // This value lies above the limit tested below, so an unreadable exit code also becomes -1.
  if (!GetExitCodeProcess(process.hProcess, &code)) code = 0xFFFFFFFFu;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // An exception status (0xC0000005 and the like) is not an exit.
  return code >= 0xC0000000u ? -1 : static_cast<int>(code);
}

ChildResult SpawnCollect(const std::string& program, const std::string& command_line,
                         const std::string& dir) {
  // A fresh folder for each call keeps the output files of different runs apart.
  std::string files = MakeTempDir();
  ChildResult r;
  r.exit_code = Spawn(program, command_line, dir, files + "/out", files + "/err");
  r.out = ReadFile(files + "/out");
  r.err = ReadFile(files + "/err");
  return r;
}

// Set by RunChildBody just before the body runs and read by ChildGuard at the end of the test
// program.
bool g_child_body_reached = false;

// In a child, a test that ends without reaching the body it was started for (an
// assertion on an earlier result stopped it) says so instead of passing for it.
class ChildGuard : public testing::EmptyTestEventListener {
  void OnTestProgramEnd(const testing::UnitTest&) override {
    if (g_child_body_reached) return;
    // The message goes straight into the file the parent reads as err, since this process's own
    // stderr is NUL. The temporary stream closes the file at the end of the statement, before
    // _exit.
    std::ofstream(Env(kChildErrVar), std::ios::binary)
        << "RunInChild: the test ended before call " << ChildCall() << "\n";
    std::fflush(nullptr);
    _exit(125);
  }
};

// Initialized before main, so the listener is in place before the tests run. GoogleTest takes
// ownership of it.
[[maybe_unused]] const bool kChildGuardInstalled = [] {
  if (ChildCall() > 0) testing::UnitTest::GetInstance()->listeners().Append(new ChildGuard);
  return true;
}();

void RedirectTo(int fd, const std::string& path) {
  int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  // The parent sees this code as the child's exit_code.
  if (file < 0) _exit(126);
  _dup2(file, fd);
  _close(file);
}

[[noreturn]] void RunChildBody(const std::function<int()>& body) {
  g_child_body_reached = true;
  // Output buffered during the replay is flushed to the old streams, so that it does not end up in
  // the captured files.
  std::fflush(nullptr);
  // Binary streams: the body's bytes arrive as it wrote them, as from a POSIX child.
  RedirectTo(1, Env(kChildOutVar));
  RedirectTo(2, Env(kChildErrVar));
  int code = body();
  std::fflush(nullptr);
  _exit(code);
}

bool MakeDirectory(const std::string& dir) { return CreateDirectoryA(dir.c_str(), nullptr) != 0; }

}  // namespace

std::string Sjis(const std::string& utf8) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  if (utf8.empty()) return "";
  const int length = static_cast<int>(utf8.size());
  // Each conversion is done twice, first with no buffer to learn the length and then for real.
  // Malformed UTF-8 makes this first call return 0.
  int wide_length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length,
                                        nullptr, 0);
  if (wide_length <= 0) throw std::runtime_error("not UTF-8");
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), wide_length);
  BOOL lossy = FALSE;
  // The flag forbids look-alike substitutes, and lossy reports a character replaced by the default
  // one; the text must convert exactly or not at all.
  int sjis_length = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length,
                                        nullptr, 0, nullptr, &lossy);
  if (sjis_length <= 0 || lossy) throw std::runtime_error("cannot convert to CP932");
  std::string out(static_cast<size_t>(sjis_length), '\0');
  WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length, out.data(),
                      sjis_length, nullptr, &lossy);
  if (lossy) throw std::runtime_error("cannot convert to CP932");
  return out;
}

// Without fork, the program starts itself again with a filter for the current test, and the child
// replays that test up to the same call. For the third call, the child returns default results
// from calls 1 and 2 and runs the body at call 3. The code before a call must therefore make the
// same calls in the same order each time.
ChildResult RunInChild(const std::function<int()>& body) {
  // Calls are counted per test, in the parent as in the child that replays the test.
  static const testing::TestInfo* counted_test = nullptr;
  static int calls = 0;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (!test) throw std::runtime_error("RunInChild outside a test");
  if (test != counted_test) {
    counted_test = test;
    calls = 0;
  }
  const int call = ++calls;
  if (ChildCall() > 0) {
    if (call == ChildCall()) RunChildBody(body);
    return ChildResult{};  // an earlier call, whose child the parent has run already
  }

  char self[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetModuleFileName failed");
  std::string files = MakeTempDir();
  const std::string filter =
      std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  // Spawn passes no environment of its own, so the child inherits these variables from this
  // process.
  SetEnvironmentVariableA(kChildCallVar, std::to_string(call).c_str());
  SetEnvironmentVariableA(kChildOutVar, (files + "/out").c_str());
  SetEnvironmentVariableA(kChildErrVar, (files + "/err").c_str());
  SetEnvironmentVariableA(kChildTmpVar, TempRoot().c_str());
  // The child writes the files itself; its own stdout and stderr (GoogleTest's lines,
  // the replayed start of the test) go to NUL.
  ChildResult r;
  r.exit_code = Spawn(self, QuoteArgument(self) + " " + QuoteArgument(filter), "", "", "");
  // Removed again once the child has ended, so that programs started later do not take themselves
  // for children of this call.
  for (const char* name : {kChildCallVar, kChildOutVar, kChildErrVar, kChildTmpVar}) {
    SetEnvironmentVariableA(name, nullptr);
  }
  r.out = ReadFile(files + "/out");
  r.err = ReadFile(files + "/err");
  return r;
}

// Quotes an argument so that the usual Windows argument parsing gives it back unchanged.
// Backslashes are special there only in front of a double quote, so they are counted first and
// written when the next character is known.
std::string QuoteArgument(const std::string& arg) {
  // An empty argument must be quoted too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string q = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1, the last one escaping the quote; before
    // anything else they stay n. So a"b becomes "a\"b", and a\b c becomes "a\b c".
    q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  // The closing quote follows, so trailing backslashes are doubled to keep them from escaping it.
  q.append(backslashes * 2, '\\');
  return q + "\"";
}

ChildResult RunCommand(const std::string& dir, const std::string& command) {
  char system_dir[MAX_PATH + 1];
  UINT n = GetSystemDirectoryA(system_dir, sizeof system_dir);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetSystemDirectory failed");
  std::string cmd = std::string(system_dir) + "\\cmd.exe";
  // With /s, cmd.exe strips just the first and last quote after /c, so quotes inside the command
  // survive; /d skips its AutoRun commands.
  return SpawnCollect(cmd, QuoteArgument(cmd) + " /d /s /c \"" + command + "\"", dir);
}

ChildResult RunProgram(const std::string& dir, const std::string& program,
                       const std::vector<std::string>& args) {
  // The program's name comes first because the child takes the start of the command line as
  // argv[0].
  std::string command_line = QuoteArgument(program);
  for (const std::string& a : args) command_line += " " + QuoteArgument(a);
  return SpawnCollect(program, command_line, dir);
}

std::string ShellQuote(const std::string& s) { return "\"" + s + "\""; }

// Undoes the text-mode change of line feeds to CR LF: a, CR, LF becomes a, LF. A CR not followed
// by a line feed is kept, so CR, CR, LF becomes CR, LF.
std::string FromTextStream(const std::string& written) {
  std::string meant;
  meant.reserve(written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n') continue;
    if (written[i] == '\n' && (i == 0 || written[i - 1] != '\r')) {
      // Fails the current test but goes on; the line feed is still copied to the result.
      ADD_FAILURE() << "a line feed without CR at byte " << i << " of a text stream";
    }
    meant += written[i];
  }
  return meant;
}
#endif  // _WIN32

// Folders are numbered d1, d2 and so on within this process's root and are removed together with
// it.
std::string MakeTempDir() {
  static int counter = 0;
  std::string dir = TempRoot() + "/d" + std::to_string(++counter);
  if (!MakeDirectory(dir)) throw std::runtime_error("mkdir failed");
  return dir;
}

std::string WriteTempFile(const std::string& bytes) {
  static int counter = 0;
  std::string path = TempRoot() + "/f" + std::to_string(++counter) + ".dic";
  // Binary mode keeps Windows from turning each line feed into CR LF.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");  // an empty value removes the variable
#else
  // Here an empty string sets the variable to an empty value, and only a null pointer removes it.
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
#endif
}

}  // namespace zop_test
