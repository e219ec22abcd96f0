// slow_dictionaries.h -- dictionaries whose samples take a while, for the tests of the
// processes that make samples: their children run on while the tests look; and one whose
// analysis does, for the tests of the analyses that run while the editor goes on.
#ifndef ZOP_TESTS_SLOW_DICTIONARIES_H
#define ZOP_TESTS_SLOW_DICTIONARIES_H

#include <string>

namespace zop_test {

// Two fixed tags of 3 MB each, prepared for every maxim, and a Main that uses neither:
// each maxim takes a while, and many of them far longer than any test.
inline std::string SlowDictionary() {
  std::string dic = "#ZopDic 1.00\n*Main\nok\n+F\n$B$B$B$B$B$B$B$B$B$B\n+G\n$B$B$B$B$B$B$B$B$B$B\n";
  const char names[] = "BCDEHI";
  for (int i = 0; names[i] != '\0'; ++i) {
    dic += std::string("*") + names[i] + "\n";
    if (names[i + 1] == '\0') {
      dic += "xyz\n";
    } else {
      for (int k = 0; k < 10; ++k) dic += std::string("$") + names[i + 1];
      dic += '\n';
    }
  }
  return dic;
}

// About 2 MB of tags, none reached from Main, and a reference to an undeclared $Gone0 ..
// $Gone<n> in every 600th: its analysis takes a while (a tenth of a second or more), and
// its diagnostics are its own, those of no short text.
inline std::string SlowToCheckDictionary(int gone = 300) {
  std::string dic = "#ZopDic 1.00\n*Main\nok\n";
  for (int i = 0; i < 100000; ++i) {
    dic += "*T" + std::to_string(i) + "\nword" + std::to_string(i);
    if (i % 600 == 0) dic += " $Gone" + std::to_string(i / 600 % gone);
    dic += '\n';
  }
  return dic;
}

}  // namespace zop_test

#endif  // ZOP_TESTS_SLOW_DICTIONARIES_H
