// files_win32.cpp -- files by name on Windows: UTF-8 names opened by their UTF-16 form.
#include <windows.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>

#include "zop.h"

#include "messages.h"
#include "system/files.h"
#include "system/program.h"
#include "system/wide_win32.h"

namespace zopdic {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  }
  return wide;
}

std::string Narrow(const wchar_t* utf16) {
  int n = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16, -1, narrow.data(), n, nullptr, nullptr);
  narrow.pop_back();  // the terminating zero
  return narrow;
}

int ErrnoOf(unsigned long win32_error) {
  switch (win32_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    default:
      return EIO;
  }
}

namespace {

// The names that Windows keeps for devices in every folder, with any extension.
constexpr const wchar_t* kDeviceNames[] = {L"CON",    L"PRN",     L"AUX",  L"NUL",  L"COM1",
                                           L"COM2",   L"COM3",    L"COM4", L"COM5", L"COM6",
                                           L"COM7",   L"COM8",    L"COM9", L"LPT1", L"LPT2",
                                           L"LPT3",   L"LPT4",    L"LPT5", L"LPT6", L"LPT7",
                                           L"LPT8",   L"LPT9",    L"CONIN$", L"CONOUT$"};

// The last part of a path: what follows its last separator or its drive's colon.
std::wstring LastPart(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/:");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

// Whether the last part of path is a device's name: before its first dot, and without
// the spaces that Windows drops at its end, one of kDeviceNames in any case.
bool IsDeviceName(const std::wstring& path) {
  std::wstring stem = LastPart(path);
  stem = stem.substr(0, stem.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (wchar_t& c : stem) c = static_cast<wchar_t>(std::towupper(c));
  for (const wchar_t* name : kDeviceNames) {
    if (stem == name) return true;
  }
  return false;
}

}  // namespace

bool IsLiteralPath(const std::wstring& path) {
  return path.size() >= 4 && (path[0] == L'\\' || path[0] == L'/') &&
         (path[1] == L'\\' || path[1] == L'/') && (path[2] == L'?' || path[2] == L'.') &&
         (path[3] == L'\\' || path[3] == L'/');
}

const char* ErrorText(int error) {
  switch (error) {
    case kErrnoInUse:
      return Translate(ProcessLanguage(), N_("in use by another program"));
    case kErrnoDeviceName:
      return Translate(ProcessLanguage(), N_("a Windows device name, not a file"));
    case kErrnoNoMatch:
      return Translate(ProcessLanguage(), N_("no file matches"));
    default:
      return std::strerror(error);
  }
}

PathStyle NativePathStyle() { return PathStyle::kWindows; }

bool IsRegularFile(const char* path) {
  struct _stat64 info {};
  return _wstat64(Widen(path).c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

std::FILE* OpenNamedFile(const char* path, const char* mode) {
  const std::wstring wide = Widen(path);
  if (!IsLiteralPath(wide)) {
    // A wildcard left in a name is a pattern that matched nothing (the program expands
    // those that match); a device where a file is read would be read, or waited on.
    if (LastPart(wide).find_first_of(L"*?") != std::wstring::npos) {
      errno = kErrnoNoMatch;
      return nullptr;
    }
    if (mode[0] == 'r' && IsDeviceName(wide)) {
      errno = kErrnoDeviceName;
      return nullptr;
    }
  }
  SetLastError(ERROR_SUCCESS);
  std::FILE* file = _wfopen(wide.c_str(), Widen(mode).c_str());
  if (!file) {  // the C runtime refuses a folder, and a file held open, as EACCES
    const int saved = errno;
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      errno = kErrnoInUse;
    } else {
      errno = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                  ? EISDIR
                  : saved;
    }
  }
  return file;
}

// The library opens a name by the ANSI code page, which holds few scripts: the workbench
// reads the file by its wide name and gives the library its bytes, which it reads exactly
// as from the file.
int32_t LoadDicFile(zop::EngineState& state, const char* path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenNamedFile(path, "rb"), std::fclose);
  struct _stat64 info {};
  if (!file || _fstat64(_fileno(file.get()), &info) != 0 || (info.st_mode & _S_IFDIR)) {
    return ZOP_DIC_OPEN_FAILED;
  }
  std::string bytes;
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;) bytes.append(block, n);
  if (std::ferror(file.get())) return ZOP_DIC_OPEN_FAILED;
  return zop::LoadDic(state, bytes.data(), bytes.size());
}

}  // namespace zopdic
