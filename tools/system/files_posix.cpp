// files_posix.cpp -- files by name on POSIX systems, whose names are bytes as given.
#include "system/files.h"

namespace zopdic {

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

int32_t LoadDicFile(zop::EngineState& state, const char* path) { return zop::LoadDic(state, path); }

}  // namespace zopdic
