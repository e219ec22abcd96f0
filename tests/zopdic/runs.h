// runs.h -- what the zopdic tests share: the program run for real, its output
// split into lines, and the dictionaries of the fixtures.
#ifndef ZOPDIC_RUNS_H
#define ZOPDIC_RUNS_H

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace zopdic_test {

inline const std::string kData = ZOPDIC_DATA_DIR;         // zopdic's own fixtures
inline const std::string kEngineData = ZOP_TEST_DATA_DIR;  // the engine's
inline const std::string kSampleDic = ZOP_SAMPLE_DIC;

// Runs zopdic with args in dir.
inline zop_test::ChildResult Zopdic(const std::vector<std::string>& args,
                                    const std::string& dir = kData) {
  return zop_test::RunProgram(dir, ZOPDIC_PATH, args);
}

// The bytes of the file at path; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The paths of the .dic files in dir, sorted.
inline std::vector<std::string> DicFiles(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".dic") files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every fixture of zopdic and of the engine, and the sample dictionary.
inline std::vector<std::string> EveryDictionary() {
  std::vector<std::string> files = DicFiles(kData);
  std::vector<std::string> more = DicFiles(kEngineData);
  files.insert(files.end(), more.begin(), more.end());
  files.push_back(kSampleDic);
  return files;
}

}  // namespace zopdic_test

#endif  // ZOPDIC_RUNS_H
