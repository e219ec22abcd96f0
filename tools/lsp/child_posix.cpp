// child_posix.cpp -- child processes on POSIX. The child is reaped only under the mutex
// that StopChild takes, and only once it has ended (waitid leaves it a zombie until
// then), so that a signal never reaches a process that has taken its number since.
#include "lsp/child.h"
#include "lsp/child_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace zopdic {

// Runs a program with its standard output and error on pipes, collects both under time and memory
// limits, and manages the temporary files named after this process. StartChild forks and hands a
// Child to WaitForChild, which reads the pipes until they close, waits for the process to end, and
// only then reaps it. StopChild may come from another thread meanwhile, so the mutex guards
// reaped, stopped and status. ChildDeleter ends and reaps a child that was never waited for.
struct Child {
  pid_t pid = -1;
  int fds[2] = {-1, -1};  // the read ends of standard output and error
  unsigned seconds = 5;
  std::mutex mutex;
  bool reaped = false;
  bool stopped = false;
  // The raw status from waitpid, meaningful only once reaped is set.
  int status = 0;
};

namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  // The mark makes a second close do nothing: WaitForChild closes the pipes and ChildDeleter
  // closes them again, when the number may belong to another file.
  fd = -1;
}

// Reaps the child, which has ended, under the mutex.
void Reap(Child& c) {
  std::lock_guard<std::mutex> lock(c.mutex);
  if (c.reaped) return;
  while (waitpid(c.pid, &c.status, 0) < 0 && errno == EINTR) {
  }
  c.reaped = true;
}

void Kill(Child& c) {
  std::lock_guard<std::mutex> lock(c.mutex);
  // Once reaped, the process number may be given to another process, so no signal is sent.
  if (!c.reaped) kill(c.pid, SIGKILL);
}

// Whether the child has ended (it stays a zombie until it is reaped).
bool Ended(const Child& c) {
  siginfo_t info{};
  int r;
  do {
    // WNOWAIT leaves the zombie for Reap, and WNOHANG returns at once with si_pid still 0 while
    // the child runs. An error counts as ended, or the loop in WaitForChild would never finish.
    r = waitid(P_PID, static_cast<id_t>(c.pid), &info, WEXITED | WNOWAIT | WNOHANG);
  } while (r < 0 && errno == EINTR);
  return r < 0 || info.si_pid != 0;
}

}  // namespace

void ChildDeleter::operator()(Child* c) const noexcept {
  if (!c) return;
  if (!c->reaped) {
    Kill(*c);
    Reap(*c);
  }
  CloseFd(c->fds[0]);
  CloseFd(c->fds[1]);
  delete c;
}

namespace {

constexpr char kTemporaryPrefix[] = "zopdic-lsp-";

std::string TemporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

}  // namespace

int RemoveLeftTemporaryFiles() {
  const std::string folder = TemporaryFolder();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const size_t prefix = std::strlen(kTemporaryPrefix);
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, kTemporaryPrefix, prefix) != 0) continue;
    char* end = nullptr;
    errno = 0;
    const long long pid = std::strtoll(name + prefix, &end, 10);
    // For zopdic-lsp-1234-abcdef, strtoll gives 1234 and stops at the '-'. A number that pid_t
    // cannot hold is refused, since the cast would name some other process.
    if (errno != 0 || end == name + prefix || *end != '-' || pid <= 0 || pid == getpid() ||
        static_cast<pid_t>(pid) != pid) {
      continue;  // not a name of ours, or this process's own
    }
    // Signal 0 only tests for the process. Any failure but ESRCH, such as EPERM for another user's
    // process, means that it may exist, so the file stays.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // it exists
    const std::string path = folder + "/" + name;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails the regular file test.
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == getuid() &&
        unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  closedir(dir);
  return removed;
}

std::string WriteTemporaryFile(const std::string& bytes, std::string& error) {
  static std::once_flag swept;
  std::call_once(swept, [] { RemoveLeftTemporaryFiles(); });
  // RemoveLeftTemporaryFiles reads the process number back from this name, so the two must change
  // together. mkstemp writes over the six X's in place.
  std::string path = TemporaryFolder() + "/" + kTemporaryPrefix + std::to_string(getpid()) +
                     "-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) {
    error = std::string("cannot make a temporary file (") + std::strerror(errno) + ")";
    return "";
  }
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as a full disk.
    if (n <= 0) {
      error = std::string("cannot write a temporary file (") +
              std::strerror(n < 0 ? errno : ENOSPC) + ")";
      close(fd);
      unlink(path.c_str());
      return "";
    }
    at += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

void RemoveFile(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

ChildPtr StartChild(const std::vector<std::string>& args, const ChildLimits& limits,
                    std::string& error) {
  if (args.empty()) {
    error = "there is no program to start";
    return nullptr;
  }
  // execv takes pointers to mutable characters, so they point into this copy. It is built before
  // the fork because the child may not allocate memory.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe (") + std::strerror(errno) + ")";
    return nullptr;
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe (") + std::strerror(errno) + ")";
    close(out_pipe[0]);
    close(out_pipe[1]);
    return nullptr;
  }
  rlimit memory{limits.memory, limits.memory};
  rlimit cpu{limits.seconds, limits.seconds};
  pid_t pid = fork();
  if (pid == 0) {  // only async-signal-safe calls until exec
    // The copies made by dup2 do not carry O_CLOEXEC, so 1 and 2 survive exec while the original
    // pipe ends close.
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    if (memory.rlim_cur > 0) setrlimit(RLIMIT_AS, &memory);
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(limits.seconds * 2);
    execv(argv[0], argv.data());
    // _exit runs no exit handlers and flushes no stdio buffers, which are copies of the parent's.
    _exit(127);
  }
  // While the parent held a write end, its reads would never see the end of the output.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    error = std::string("cannot start a process (") + std::strerror(errno) + ")";
    close(out_pipe[0]);
    close(err_pipe[0]);
    return nullptr;
  }
  ChildPtr c(new Child);
  c->pid = pid;
  c->fds[0] = out_pipe[0];
  c->fds[1] = err_pipe[0];
  c->seconds = limits.seconds;
  return c;
}

ChildEnd WaitForChild(Child& c, size_t kept, const LineFilter& keep_err,
                      const LineFilter& keep_out) {
  ChildEnd end;
  KeptOutput outputs[2] = {KeepOutput(end.out, kept, &keep_out),
                           KeepOutput(end.err, kept, &keep_err)};
  // One second later than the child's own alarm: with 5 seconds, the alarm falls 10 seconds after
  // the start and this deadline 11 seconds after this call.
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(c.seconds * 2 + 1);
  pollfd fds[2] = {{c.fds[0], POLLIN, 0}, {c.fds[1], POLLIN, 0}};
  int open_fds = 2;
  bool killed = false;
  while (open_fds > 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 && !killed) {
      Kill(c);
      killed = true;
    }
    int n = poll(fds, 2, killed ? 1000 : static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The first timeout goes round again to kill the child. After that, a second without output
      // ends the reading, as a process the child started may still hold a pipe open.
      if (n < 0 || killed) break;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        CloseFd(c.fds[i]);
        // poll ignores a negative descriptor, so the other stream is read on alone.
        fds[i].fd = -1;
        --open_fds;
      } else {
        AddOutput(outputs[i], std::string_view(buf, static_cast<size_t>(got)));
      }
    }
  }
  for (KeptOutput& output : outputs) EndOutput(output);
  CloseFd(c.fds[0]);
  CloseFd(c.fds[1]);
  // Output closed: the child has ended or is about to; past the deadline it is ended.
  while (!Ended(c)) {
    if (!killed && Clock::now() >= deadline) {
      Kill(c);
      killed = true;
    }
    // Polling leaves the mutex free, so StopChild can still end a child that closed its output but
    // runs on.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Reap(c);
  std::lock_guard<std::mutex> lock(c.mutex);
  end.stopped = c.stopped;
  end.status = WIFEXITED(c.status) ? WEXITSTATUS(c.status) : -1;
  return end;
}

void StopChild(Child& c) {
  std::lock_guard<std::mutex> lock(c.mutex);
  c.stopped = true;
  if (!c.reaped) kill(c.pid, SIGKILL);
}

}  // namespace zopdic
