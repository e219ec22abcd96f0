// runs.h -- what the zopdic tests share: the program run for real, its output
// split into lines, and the dictionaries of the fixtures.
#ifndef ZOPDIC_RUNS_H
#define ZOPDIC_RUNS_H

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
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

// The locale variables of a user's shell, as gettext reads them; null: unset.
struct Locale {
  const char* lc_all = nullptr;
  const char* lc_messages = nullptr;
  const char* lang = nullptr;
  const char* language = nullptr;
};

// Runs zopdic as Zopdic does, with the locale variables of locale, and puts back this
// process's own afterwards.
inline zop_test::ChildResult ZopdicIn(const Locale& locale, const std::vector<std::string>& args,
                                      const std::string& dir = kData) {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  const char* values[] = {locale.lc_all, locale.lc_messages, locale.lang, locale.language};
  std::string saved[4];
  bool had[4];
  for (int i = 0; i < 4; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    saved[i] = v ? v : "";
    zop_test::SetEnvironment(names[i], values[i]);
  }
  zop_test::ChildResult r = Zopdic(args, dir);
  for (int i = 0; i < 4; ++i) zop_test::SetEnvironment(names[i], had[i] ? saved[i].c_str() : nullptr);
  return r;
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
