// child_win32.cpp -- child processes on Windows. The child is created suspended and put in
// a job object of its own before it runs: the job carries its limits, and ending the job
// ends the child and whatever it has started. Anonymous pipes cannot be waited on with a
// timeout, so each of the two streams is read by a thread of its own while the caller
// waits for both threads with the deadline. The job and process handles are held until
// the child is deleted, so StopChild never reaches another process.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/child.h"
#include "lsp/child_output.h"
#include "system/wide_win32.h"

namespace zopdic {

struct Child {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  HANDLE pipes[2] = {nullptr, nullptr};  // the read ends of standard output and error
  unsigned seconds = 5;
  std::mutex mutex;
  bool stopped = false;  // by StopChild
  bool killed = false;   // the job was ended, by StopChild or at the deadline
};

namespace {

void CloseOne(HANDLE& h) {
  if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = nullptr;
}

std::string SystemError(const std::string& what, DWORD code) {
  return what + " (" + std::strerror(ErrnoOf(code)) + ")";
}

// Ends the job: the child, unless it has ended already, and all it started. Under the
// child's mutex.
void EndJob(Child& c) {
  if (WaitForSingleObject(c.process, 0) == WAIT_TIMEOUT) c.killed = true;
  TerminateJobObject(c.job, 1);
}

void Kill(Child& c) {
  std::lock_guard<std::mutex> lock(c.mutex);
  EndJob(c);
}

// Quotes one argument so that the C runtime's parser of the command line gives it back
// as it is: backslashes are doubled only before a quote and before the closing quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The command line of argv. The program's name is read up to the next quote, with no
// escapes: it is quoted whole (a name on Windows holds no quote).
std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line = L"\"" + Widen(argv[0]) + L"\"";
  for (size_t i = 1; i < argv.size(); ++i) {
    line += L' ';
    AppendQuoted(line, Widen(argv[i]));
  }
  return line;
}

// Handles are made inheritable only while a child is created, one child at a time: the
// handle list names the three a child gets, and where a system takes no list, no other
// child started at the same moment inherits them.
std::mutex starting;

// A pipe whose write end the child inherits; the read end stays the parent's alone.
bool MakePipe(HANDLE& read, HANDLE& write) {
  if (!CreatePipe(&read, &write, nullptr, 0)) return false;
  if (!SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    CloseOne(read);
    CloseOne(write);
    return false;
  }
  return true;
}

// The job's limits: the child's processor time and memory, and its end with the job's
// last handle, so that a parent that dies takes its child with it.
bool LimitJob(HANDLE job, const ChildLimits& limits) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                          JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                                          JOB_OBJECT_LIMIT_PROCESS_TIME;
  // User time in 100-nanosecond ticks.
  info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
      static_cast<LONGLONG>(limits.seconds) * 10000000;
  if (limits.memory > 0) {
    info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    info.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memory);
  }
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
}

// One stream of the child, read to its end into what is kept of it.
struct Reader {
  HANDLE pipe = nullptr;
  KeptOutput output;
};

DWORD WINAPI ReadStream(void* arg) {
  Reader& r = *static_cast<Reader*>(arg);
  char buf[4096];
  DWORD got = 0;
  // A pipe's end is a failure (ERROR_BROKEN_PIPE); a write of no bytes reads as none.
  while (ReadFile(r.pipe, buf, sizeof buf, &got, nullptr)) {
    if (got > 0) AddOutput(r.output, std::string_view(buf, got));
  }
  EndOutput(r.output);
  return 0;
}

// Milliseconds left until the deadline (a tick count), 0 once past it.
DWORD Left(ULONGLONG deadline) {
  ULONGLONG now = GetTickCount64();
  if (now >= deadline) return 0;
  return static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
}

}  // namespace

void ChildDeleter::operator()(Child* c) const noexcept {
  if (!c) return;
  if (c->process) {
    Kill(*c);
    WaitForSingleObject(c->process, INFINITE);
  }
  CloseOne(c->pipes[0]);
  CloseOne(c->pipes[1]);
  CloseOne(c->process);
  CloseOne(c->job);
  delete c;
}

int RemoveLeftTemporaryFiles() {
  wchar_t dir[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) return 0;
  const std::wstring folder(dir, n);
  const std::wstring prefix = L"zopdic-lsp-";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((folder + prefix + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    const wchar_t* number = found.cFileName + prefix.size();
    wchar_t* end = nullptr;
    const unsigned long pid = std::wcstoul(number, &end, 10);
    if (end == number || *end != L'-' || pid == 0 || pid == GetCurrentProcessId()) continue;
    // A process that exists, or one this user may not ask about, keeps its file.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process) {
      CloseHandle(process);
      continue;
    }
    if (GetLastError() != ERROR_INVALID_PARAMETER) continue;
    if (DeleteFileW((folder + found.cFileName).c_str())) ++removed;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

std::string WriteTemporaryFile(const std::string& bytes, std::string& error) {
  static std::once_flag swept;
  std::call_once(swept, [] { RemoveLeftTemporaryFiles(); });
  wchar_t dir[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH) {
    error = SystemError("cannot make a temporary file",
                        n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
    return "";
  }
  // A name of the process, a count and the clock, made afresh while one exists.
  static std::mutex counting;
  static unsigned long count = 0;
  std::wstring path;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD failed = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    unsigned long number;
    {
      std::lock_guard<std::mutex> lock(counting);
      number = ++count;
    }
    LARGE_INTEGER clock{};
    QueryPerformanceCounter(&clock);
    path = std::wstring(dir, n) + L"zopdic-lsp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(number) + L"-" +
           std::to_wstring(static_cast<unsigned long long>(clock.QuadPart) & 0xFFFFFF);
    file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      failed = GetLastError();
      if (failed != ERROR_FILE_EXISTS && failed != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = SystemError("cannot make a temporary file", failed);
    return "";
  }
  for (size_t at = 0; at < bytes.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(file, bytes.data() + at, chunk, &put, nullptr) || put == 0) {
      error = SystemError("cannot write a temporary file",
                          put == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL
                                                                      : GetLastError());
      CloseHandle(file);
      DeleteFileW(path.c_str());
      return "";
    }
    at += put;
  }
  if (!CloseHandle(file)) {
    error = SystemError("cannot write a temporary file", GetLastError());
    DeleteFileW(path.c_str());
    return "";
  }
  return Narrow(path.c_str());
}

void RemoveFile(const std::string& path) {
  if (!path.empty()) DeleteFileW(Widen(path).c_str());
}

ChildPtr StartChild(const std::vector<std::string>& args, const ChildLimits& limits,
                    std::string& error) {
  if (args.empty()) {
    error = "there is no program to start";
    return nullptr;
  }
  ChildPtr c(new Child);
  c->seconds = limits.seconds;
  c->job = CreateJobObjectW(nullptr, nullptr);
  if (c->job == nullptr || !LimitJob(c->job, limits)) {
    error = SystemError("cannot make a job for a process", GetLastError());
    return nullptr;
  }

  const std::wstring program = Widen(args[0]);
  std::wstring line = CommandLine(args);
  HANDLE out_write = nullptr, err_write = nullptr, null = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION info{};
  BOOL started = FALSE;
  DWORD failed = ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> lock(starting);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    null = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (null == INVALID_HANDLE_VALUE || !MakePipe(c->pipes[0], out_write) ||
        !MakePipe(c->pipes[1], err_write)) {
      error = SystemError("cannot make a pipe", GetLastError());
      CloseOne(null);
      CloseOne(out_write);
      CloseOne(c->pipes[0]);
      return nullptr;
    }
    HANDLE handed[3] = {null, out_write, err_write};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    bool listed = size > 0 && InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                            handed, sizeof handed, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null;
    startup.StartupInfo.hStdOutput = out_write;
    startup.StartupInfo.hStdError = err_write;
    startup.lpAttributeList = listed ? attributes : nullptr;
    // Suspended until it is in the job; no console window of its own where the server
    // has none.
    const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW |
                        (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                             nullptr, &startup.StartupInfo, &info);
    failed = GetLastError();
    if (listed) DeleteProcThreadAttributeList(attributes);
    CloseOne(null);
    CloseOne(out_write);
    CloseOne(err_write);
  }
  if (!started) {
    error = SystemError("cannot start a process", failed);
    return nullptr;
  }
  c->process = info.hProcess;
  if (!AssignProcessToJobObject(c->job, info.hProcess)) {
    error = SystemError("cannot start a process", GetLastError());
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    return nullptr;  // the deleter waits for its end
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return c;
}

ChildEnd WaitForChild(Child& c, size_t kept, const LineFilter& keep_err,
                      const LineFilter& keep_out) {
  ChildEnd end;
  const ULONGLONG deadline =
      GetTickCount64() + (static_cast<ULONGLONG>(c.seconds) * 2 + 1) * 1000;
  Reader readers[2] = {{c.pipes[0], KeepOutput(end.out, kept, &keep_out)},
                       {c.pipes[1], KeepOutput(end.err, kept, &keep_err)}};
  HANDLE threads[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    threads[i] = CreateThread(nullptr, 0, ReadStream, &readers[i], 0, nullptr);
  }
  if (threads[0] == nullptr || threads[1] == nullptr) {
    // Without a thread for each stream, one that fills would stall the child: it is
    // ended, and what it wrote is read here.
    Kill(c);
    for (int i = 0; i < 2; ++i) {
      if (threads[i] == nullptr) ReadStream(&readers[i]);
    }
  }
  int running = 0;
  HANDLE waited[2];
  for (HANDLE t : threads) {
    if (t != nullptr) waited[running++] = t;
  }
  // Output ends when the child and all it started have ended; past the deadline the job
  // is ended. A pipe that some process outside the job still holds is let go of.
  if (running > 0 &&
      WaitForMultipleObjects(running, waited, TRUE, Left(deadline)) == WAIT_TIMEOUT) {
    Kill(c);
    while (WaitForMultipleObjects(running, waited, TRUE, 1000) == WAIT_TIMEOUT) {
      for (int i = 0; i < running; ++i) CancelSynchronousIo(waited[i]);
    }
  }
  for (HANDLE& t : threads) CloseOne(t);
  CloseOne(c.pipes[0]);
  CloseOne(c.pipes[1]);
  if (WaitForSingleObject(c.process, Left(deadline)) == WAIT_TIMEOUT) Kill(c);
  WaitForSingleObject(c.process, INFINITE);

  // A process that the job's limits ended counts among its terminated ones.
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  const bool limited = QueryInformationJobObject(c.job, JobObjectBasicAccountingInformation,
                                                 &accounting, sizeof accounting, nullptr) &&
                       accounting.TotalTerminatedProcesses > 0;
  DWORD code = 0;
  if (!GetExitCodeProcess(c.process, &code)) code = 0xFFFFFFFFu;
  std::lock_guard<std::mutex> lock(c.mutex);
  end.stopped = c.stopped;
  // An exception status (0xC0000005 and the like) is no exit, as a signal is none.
  end.status = c.killed || limited || code >= 0xC0000000u ? -1 : static_cast<int>(code);
  return end;
}

void StopChild(Child& c) {
  std::lock_guard<std::mutex> lock(c.mutex);
  c.stopped = true;
  EndJob(c);
}

}  // namespace zopdic
