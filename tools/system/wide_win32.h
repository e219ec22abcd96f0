// wide_win32.h -- UTF-8 and UTF-16, the two forms of a name on Windows.
#ifndef ZOPDIC_SYSTEM_WIDE_WIN32_H
#define ZOPDIC_SYSTEM_WIDE_WIN32_H

#include <string>

namespace zopdic {

// The UTF-16 form of a UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(const std::string& utf8);

// The UTF-8 form of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Narrow(const wchar_t* utf16);

// The errno that stands for a Win32 error code, for the C runtime's text of it.
int ErrnoOf(unsigned long win32_error);

// The errnos of the failures that only Windows has, past the C runtime's own, which
// ErrorText (system/files.h) words.
inline constexpr int kErrnoInUse = 1000;       // a file another program holds open
inline constexpr int kErrnoDeviceName = 1001;  // con.dic, nul, aux...: a device's name
inline constexpr int kErrnoNoMatch = 1002;     // a wildcard that no file's name matches

// Whether path (UTF-16) names a file in the namespaces \\?\ and \\.\, which take a name
// as it is: no wildcard and no device name of its own.
bool IsLiteralPath(const std::wstring& path);

}  // namespace zopdic

#endif  // ZOPDIC_SYSTEM_WIDE_WIN32_H
