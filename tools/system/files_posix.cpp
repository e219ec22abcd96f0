// files_posix.cpp -- files by name on POSIX systems, whose names are bytes as given.
#include "system/files.h"

#include <sys/stat.h>

#include <cstring>

namespace zopdic {

PathStyle NativePathStyle() { return PathStyle::kPosix; }

bool IsRegularFile(const char* path) {
  struct stat info {};
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

std::FILE* OpenNamedFile(const char* path, const char* mode) { return std::fopen(path, mode); }

const char* ErrorText(int error) { return std::strerror(error); }

int32_t LoadDicFile(zop::EngineState& state, const char* path) { return zop::LoadDic(state, path); }

}  // namespace zopdic
