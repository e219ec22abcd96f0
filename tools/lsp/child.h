// child.h -- child processes for the language server: a program started on a file of
// bytes, bounded in time and memory, read to its end from one thread and stopped from any
// other. Each system has its form: child_posix.cpp (fork, pipes, poll, signals) and
// child_win32.cpp (CreateProcessW, a job object, a reader thread for each pipe).
#ifndef ZOPDIC_LSP_CHILD_H
#define ZOPDIC_LSP_CHILD_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zopdic {

struct ChildLimits {
  unsigned seconds = 5;  // processor time; the child is stopped after twice that of real time
  uint64_t memory = 0;   // address space; on Windows, committed memory (0: any)
};

struct Child;  // a started child process and its two output pipes
struct ChildDeleter {
  void operator()(Child* child) const noexcept;
};
using ChildPtr = std::unique_ptr<Child, ChildDeleter>;

// What a child gave: its exit status, or -1 when it was ended (stopped, past a limit or
// the deadline; on POSIX a signal, on Windows an exception status too); and the first
// bytes of its standard output and error.
struct ChildEnd {
  int status = -1;
  bool stopped = false;  // by StopChild
  std::string out, err;
};

// Writes bytes to a new temporary file, named zopdic-lsp-PID-... after this process.
// Returns its path, or empty with error set. The first call of a process removes first
// what servers that have ended left (RemoveLeftTemporaryFiles).
std::string WriteTemporaryFile(const std::string& bytes, std::string& error);

// Removes the temporary files of WriteTemporaryFile whose process has ended (a server
// killed during a sample leaves its file): of this user, regular files only, never one
// of a process that exists. Returns how many it removed; a file it cannot remove stays.
int RemoveLeftTemporaryFiles();
void RemoveFile(const std::string& path);

// Starts argv[0] with the arguments argv, its standard input empty. Returns null with
// error set when it cannot be started (on POSIX a program that exec cannot run is only
// found out in the child, which ends with status 127).
ChildPtr StartChild(const std::vector<std::string>& argv, const ChildLimits& limits,
                    std::string& error);

// Which lines of one of the child's streams are kept (null: all).
using LineFilter = std::function<bool(std::string_view line)>;

// Reads the child's output until it ends, keeping the first kept bytes of each stream (of
// the lines that keep_err keeps of standard error, and keep_out of standard output), and
// collects it. Called once, from one thread; each filter from one thread at a time.
ChildEnd WaitForChild(Child& child, size_t kept, const LineFilter& keep_err = nullptr,
                      const LineFilter& keep_out = nullptr);

// Ends the child at once if it still runs; WaitForChild then returns with stopped set.
// Safe from any thread, at any time before the child is deleted.
void StopChild(Child& child);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_CHILD_H
