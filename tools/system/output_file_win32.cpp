// output_file_win32.cpp -- the output file of convert on Windows: a regular file replaced
// by a new one written beside it, by absolute paths; a device written in place.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "system/files.h"
#include "system/output.h"
#include "system/wide_win32.h"

namespace zopdic {
namespace {

bool Fail(std::string& error, int number) {
  error = ErrorText(number);
  return false;
}

// A file that another program holds open is told apart from one the user may not write.
int OutputErrno(DWORD win32_error) {
  return win32_error == ERROR_SHARING_VIOLATION || win32_error == ERROR_LOCK_VIOLATION
             ? kErrnoInUse
             : ErrnoOf(win32_error);
}

bool FailWin32(std::string& error) { return Fail(error, OutputErrno(GetLastError())); }

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

std::wstring AbsolutePath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::wstring();
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

// Writes bytes to a new file beside target (an absolute path) and puts it in target's
// place; exists says whether target names a file now.
bool ReplaceRegularFile(const std::wstring& target, bool exists, std::string_view bytes,
                        std::string& error) {
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(attempt) + L".tmp";
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE &&
        (GetLastError() != ERROR_FILE_EXISTS || attempt >= 1000)) {
      return FailWin32(error);
    }
  }
  bool ok = WriteAll(file, bytes);
  DWORD saved = GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    saved = GetLastError();
  }
  if (ok) {
    // ReplaceFileW keeps the old file's attributes and security; with no old file the
    // new one is moved into place.
    ok = exists ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!ok) saved = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    return Fail(error, OutputErrno(saved));
  }
  return true;
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
  const std::wstring wide = Widen(path);
  // Opened for no access at all, to ask what the name is without writing to it.
  HANDLE probe = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND) return Fail(error, OutputErrno(e));
    std::wstring target = AbsolutePath(wide);
    if (target.empty()) return FailWin32(error);
    return ReplaceRegularFile(target, false, bytes, error);
  }
  const DWORD type = GetFileType(probe);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &info);
  CloseHandle(probe);
  if (type != FILE_TYPE_DISK) {  // a device or a pipe: written, never replaced
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FailWin32(error);
    bool ok = WriteAll(file, bytes);
    DWORD saved = GetLastError();
    CloseHandle(file);
    return ok || Fail(error, OutputErrno(saved));
  }
  if (!known) return FailWin32(error);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(error, EISDIR);
  // Replacing asks only the folder's permission: the file's own is asked here.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return Fail(error, EACCES);
  std::wstring target = AbsolutePath(wide);
  if (target.empty()) return FailWin32(error);
  return ReplaceRegularFile(target, true, bytes, error);
}

}  // namespace zopdic
