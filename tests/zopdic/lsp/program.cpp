// program.cpp -- the language server as a child process with pipes: fork and pipe on
// POSIX systems, CreateProcessW and anonymous pipes on Windows. A thread reads the
// program's output as it comes, so that neither side ever waits on a full pipe.
#include "program.h"

#include "test_util.h"

#include <chrono>
#include <functional>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zop_test {

#ifdef _WIN32
struct LspPipes {
  HANDLE process = nullptr;
  HANDLE in = nullptr;   // the program's standard input
  HANDLE out = nullptr;  // its standard output
};

namespace {

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::u8path(utf8).wstring();
}

// Makes both pipes and starts the program on them. Null means that a pipe or the process could not
// be made; otherwise the caller holds the process handle and two pipe ends, to be given to
// Release.
std::unique_ptr<LspPipes> Start(const std::string& program, const std::vector<std::string>& args) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  if (!CreatePipe(&in_read, &in_write, &inherit, 0)) return nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return nullptr;
  // Both pipes were made inheritable for the program's sake, so the two ends kept here are taken
  // out again. A program that inherited a copy of in_write would hold its own input open and never
  // see it end after CloseInput.
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE err = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                           nullptr);
  std::string line = QuoteArgument(program);
  for (const std::string& a : args) line += " " + QuoteArgument(a);
  // CreateProcessW may write into the command line it is given, so it gets a buffer of its own and
  // not a constant.
  std::wstring wide_line = Wide(line);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_read;
  si.hStdOutput = out_write;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessW(Wide(program).c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0,
                                nullptr, nullptr, &si, &pi);
  // The program has its own copies by now. Were out_write still open here, ReadFile would go on
  // waiting after the program had ended.
  CloseHandle(in_read);
  CloseHandle(out_write);
  CloseHandle(err);
  auto p = std::make_unique<LspPipes>();
  p->in = in_write;
  p->out = out_read;
  if (!started) {
    CloseHandle(in_write);
    CloseHandle(out_read);
    return nullptr;
  }
  CloseHandle(pi.hThread);
  p->process = pi.hProcess;
  return p;
}

bool WriteAll(LspPipes& p, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    DWORD n = 0;
    if (!WriteFile(p.in, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &n, nullptr)) {
      return false;
    }
    at += n;
  }
  return true;
}

// Returns 0 for the end of the output and for a failed read alike; ReadLoop stops at either.
long ReadSome(LspPipes& p, char* buffer, size_t size) {
  DWORD n = 0;
  if (!ReadFile(p.out, buffer, static_cast<DWORD>(size), &n, nullptr)) return 0;
  return static_cast<long>(n);
}

// The handle is cleared so that a second call does nothing: Finish may close the input before and
// after its wait, and Release closes it again.
void CloseInput(LspPipes& p) {
  if (p.in) CloseHandle(p.in);
  p.in = nullptr;
}

int WaitForEnd(LspPipes& p) {
  if (WaitForSingleObject(p.process, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(p.process, 255);
    // TerminateProcess only asks for the end, so the process is waited for once more before -1 is
    // returned.
    WaitForSingleObject(p.process, INFINITE);
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(p.process, &code);
  return static_cast<int>(code);
}

void Release(LspPipes& p) {
  CloseInput(p);
  if (p.out) CloseHandle(p.out);
  if (p.process) CloseHandle(p.process);
}

}  // namespace
#else
// A descriptor of -1 is one not held; CloseInput and Release test for it before closing.
struct LspPipes {
  pid_t pid = -1;
  int in = -1;   // the program's standard input
  int out = -1;  // its standard output
};

namespace {

std::unique_ptr<LspPipes> Start(const std::string& program, const std::vector<std::string>& args) {
  int in[2], out[2];
  // Each end closed at exec, so that another program started meanwhile holds none.
  if (pipe2(in, O_CLOEXEC) != 0) return nullptr;
  if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
  // execv takes pointers to writable strings, hence the copy. The pointers are taken only once the
  // vector has its final size, and all of it before fork, so that the child allocates nothing.
  std::vector<std::string> copy{program};
  copy.insert(copy.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The copies that dup2 makes do not carry the close-on-exec flag, so 0 and 1 outlive execv
    // while the pipe's own descriptors close. Standard error stays that of the tests.
    dup2(in[0], 0);
    dup2(out[1], 1);
    execv(argv[0], argv.data());
    // Reached only when execv fails. Start has then still returned pipes, and the failure shows as
    // empty output and status 127.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  auto p = std::make_unique<LspPipes>();
  p->in = in[1];
  p->out = out[0];
  p->pid = pid;
  if (pid < 0) {
    close(p->in);
    close(p->out);
    return nullptr;
  }
  return p;
}

bool WriteAll(LspPipes& p, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = write(p.in, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

long ReadSome(LspPipes& p, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(p.out, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<long>(n) : 0;
  }
}

void CloseInput(LspPipes& p) {
  if (p.in >= 0) close(p.in);
  p.in = -1;
}

// Polls, as waitpid has no time limit: 6000 turns of 10 ms make about a minute, after which the
// program is killed. An end by a signal gives -1, like a timeout.
int WaitForEnd(LspPipes& p) {
  int status = 0;
  for (int waited = 0; waited < 6000; ++waited) {
    pid_t r = waitpid(p.pid, &status, WNOHANG);
    if (r == p.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0 && errno != EINTR) return -1;
    usleep(10000);
  }
  kill(p.pid, SIGKILL);
  waitpid(p.pid, &status, 0);
  return -1;
}

void Release(LspPipes& p) {
  CloseInput(p);
  if (p.out >= 0) close(p.out);
}

}  // namespace
#endif

LspProgram::LspProgram(const std::string& program, const std::vector<std::string>& args)
    : pipes_(Start(program, args)) {
  if (pipes_) reader_ = std::thread(&LspProgram::ReadLoop, this);
}

// A reader that can still be joined means Finish has not run; destroying a running std::thread
// would end the tests. The output is closed only after the join, never under a read.
LspProgram::~LspProgram() {
  if (!pipes_) return;
  if (reader_.joinable()) Finish();
  Release(*pipes_);
}

bool LspProgram::started() const { return pipes_ != nullptr; }

// Runs on reader_ until the output ends. The read itself is done without the lock, so that
// AwaitMessage can look through messages_ meanwhile.
void LspProgram::ReadLoop() {
  char buffer[1 << 14];
  for (long n; (n = ReadSome(*pipes_, buffer, sizeof buffer)) > 0;) {
    std::lock_guard<std::mutex> lock(mutex_);
    output_.append(buffer, static_cast<size_t>(n));
    for (;;) {  // every whole message read so far
      size_t end = output_.find("\r\n\r\n", parsed_);
      // parsed_ is where the next message starts. With "Content-Length: 2", a blank line and "{}",
      // end is 17, the length is read from offset 16, the content starts at 21 and parsed_ moves
      // to 23. An unfinished message leaves parsed_ in place for the next read.
      if (end == std::string::npos || output_.compare(parsed_, 16, "Content-Length: ") != 0) break;
      size_t length = std::stoul(output_.substr(parsed_ + 16, end - parsed_ - 16));
      if (output_.size() < end + 4 + length) break;
      // Parsed without exceptions: malformed content becomes a discarded value in the list.
      messages_.push_back(json::parse(output_.substr(end + 4, length), nullptr, false));
      parsed_ = end + 4 + length;
    }
    arrived_.notify_all();
  }
  // Wakes a waiting AwaitMessage at once when the program ends, instead of leaving it to its
  // timeout.
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  arrived_.notify_all();
}

void LspProgram::Write(const std::string& bytes) {
  if (pipes_) WriteAll(*pipes_, bytes);
}

void LspProgram::Send(const json& message) {
  std::string content = message.dump();
  Write("Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content);
}

void LspProgram::Notify(const std::string& method, const json& params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

LspProgram::json LspProgram::Request(const std::string& method, const json& params) {
  int id = next_id_++;
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  return AwaitMessage([id](const json& m) { return m.contains("id") && m["id"] == id; });
}

// Looks from the first message at every wake, so one that came before the call counts, and a later
// call can find it again. Null comes back when the output ended or a minute passed without a
// match. match runs with mutex_ held and must not call a method that locks it.
LspProgram::json LspProgram::AwaitMessage(const std::function<bool(const json&)>& match) {
  std::unique_lock<std::mutex> lock(mutex_);
  json found;
  auto have = [&] {
    for (const json& m : messages_) {
      if (match(m)) {
        found = m;
        return true;
      }
    }
    return ended_;
  };
  arrived_.wait_for(lock, std::chrono::seconds(60), have);
  return found;
}

// The reader is joined after the wait, since it must go on emptying the pipe for the program to be
// able to end. Without close_input the program has to end by itself, or it is killed at the time
// limit.
int LspProgram::Finish(bool close_input) {
  if (!pipes_) return -1;
  if (close_input) CloseInput(*pipes_);
  int status = WaitForEnd(*pipes_);
  if (reader_.joinable()) reader_.join();
  CloseInput(*pipes_);
  return status;
}

}  // namespace zop_test
