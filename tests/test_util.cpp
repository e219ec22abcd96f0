// test_util.cpp -- temporary files, child processes and CP932 conversion for the tests.
#include "test_util.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace zop_test {
namespace {

const std::string& TempRoot() {
  static std::string root = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zop-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    std::string dir = buf.data();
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

ChildResult Collect(pid_t pid, int out_fd, int err_fd) {
  ChildResult r;
  // Read both pipes without letting either fill up.
  std::string* bufs[2] = {&r.out, &r.err};
  int fds[2] = {out_fd, err_fd};
  int open_count = 2;
  while (open_count > 0) {
    fd_set set;
    FD_ZERO(&set);
    int maxfd = -1;
    for (int fd : fds) {
      if (fd >= 0) {
        FD_SET(fd, &set);
        if (fd > maxfd) maxfd = fd;
      }
    }
    if (select(maxfd + 1, &set, nullptr, nullptr, nullptr) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i] >= 0 && FD_ISSET(fds[i], &set)) {
        char buf[65536];
        ssize_t n = read(fds[i], buf, sizeof buf);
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
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace

std::string MakeTempDir() {
  static int counter = 0;
  std::string dir = TempRoot() + "/d" + std::to_string(++counter);
  if (mkdir(dir.c_str(), 0700) != 0) throw std::runtime_error("mkdir failed");
  return dir;
}

std::string WriteTempFile(const std::string& bytes) {
  static int counter = 0;
  std::string path = TempRoot() + "/f" + std::to_string(++counter) + ".dic";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

std::string Sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t out_left = out.size();
  size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("cannot convert to CP932");
  out.resize(out.size() - out_left);
  return out;
}

ChildResult RunInChild(const std::function<int()>& body) {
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
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  close(out[1]);
  close(err[1]);
  return Collect(pid, out[0], err[0]);
}

ChildResult RunCommand(const std::string& dir, const std::string& command) {
  return RunInChild([&] {
    if (chdir(dir.c_str()) != 0) return 127;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

ChildResult RunProgram(const std::string& dir, const std::string& program,
                       const std::vector<std::string>& args) {
  return RunInChild([&] {
    if (chdir(dir.c_str()) != 0) return 127;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    return 127;
  });
}

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

}  // namespace zop_test
