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
std::FILE* OpenNamedFile(const char* path, const char* mode);

// zop::LoadDic of the file named path (UTF-8): the library's own load where the library
// opens every name the system gives, the file's bytes loaded from memory elsewhere.
int32_t LoadDicFile(zop::EngineState& state, const char* path);

}  // namespace zopdic

#endif  // ZOPDIC_SYSTEM_FILES_H
