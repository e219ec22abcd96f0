// files.h -- files opened by the names the commands were given. A name is UTF-8 on every
// system: on Windows it is opened by its UTF-16 form, so that a name in any script opens
// whatever the system's ANSI code page is.
#ifndef ZOPDIC_SYSTEM_FILES_H
#define ZOPDIC_SYSTEM_FILES_H

#include <cstdint>
#include <cstdio>

#include "engine.h"

namespace zopdic {

// How the system writes a path: POSIX's /a/b, or Windows' C:\a\b and \\server\share\b.
enum class PathStyle { kPosix, kWindows };

// The style of this system's paths.
PathStyle NativePathStyle();

// Whether the file named path (UTF-8) is a regular file: no directory, device or FIFO.
bool IsRegularFile(const char* path);

// std::fopen of the file named path (UTF-8) with mode; null with errno set when it fails.
// On Windows a name for reading that is a device's (con.dic, nul, aux...), a name with a
// wildcard that matched no file, and a file that another program holds open each fail
// with an errno of their own, which ErrorText words.
std::FILE* OpenNamedFile(const char* path, const char* mode);

// The text of an errno that a function of this file set: the C runtime's, or the words
// of the Windows failures that OpenNamedFile tells apart. Never fails.
const char* ErrorText(int error);

// zop::LoadDic of the file named path (UTF-8): the library's own load where the library
// opens every name the system gives, the file's bytes loaded from memory elsewhere.
int32_t LoadDicFile(zop::EngineState& state, const char* path);

}  // namespace zopdic

#endif  // ZOPDIC_SYSTEM_FILES_H
