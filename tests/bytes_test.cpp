// bytes_test.cpp -- the loader's byte searches: every form agrees with a byte-by-byte
// reading, wherever the bytes it looks for stand.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"

namespace zop {
namespace {

size_t ReferenceRun(const std::string& src, size_t n) {
  size_t k = 0;
  while (k < n && src[k] != '\n' && src[k] != '\r' && src[k] != 0x1A && src[k] != '\0') ++k;
  return k;
}

bool ReferenceEndsInReference(const std::string& text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == ' ') return false;
    if (text[i] == '$') return true;
  }
  return false;
}

using CopyFn = size_t (*)(char*, const unsigned char*, size_t, size_t);
using EndsFn = bool (*)(const char*, size_t);

struct Form {
  const char* label;
  CopyFn copy;
  EndsFn ends;
};

std::vector<Form> Forms() {
  std::vector<Form> forms = {{"chosen", CopyPlainRun, EndsInReference},
                             {"64-bit words", CopyPlainRunWords, EndsInReferenceWords}};
#if defined(__SSE2__)
  forms.push_back({"SSE2", CopyPlainRunSse2, EndsInReferenceSse2});
#endif
  return forms;
}

// Random texts of up to 80 bytes with few or many of the searched bytes, read with every
// limit up to their length and every readable length from the limit to the end.
TEST(ByteSearches, EveryFormAgreesWithAByteByByteReading) {
  std::mt19937 rng(7);
  const std::string special = std::string("\n\r\x1a", 3) + '\0' + " $";
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.label);
    for (int round = 0; round < 400; ++round) {
      size_t size = rng() % 81;
      std::string src(size, 'x');
      for (char& c : src) {
        c = rng() % (round % 4 == 0 ? 3 : 40) == 0 ? special[rng() % special.size()]
                                                   : static_cast<char>(rng() % 256);
      }
      for (size_t n = 0; n <= size; ++n) {
        for (size_t readable = n; readable <= size; readable += 1 + readable % 5) {
          std::vector<char> dst(n + kCopySlack, '#');
          size_t copied = form.copy(dst.data(), reinterpret_cast<const unsigned char*>(src.data()),
                                    n, readable);
          ASSERT_EQ(ReferenceRun(src, n), copied) << "round " << round << ", n " << n;
          ASSERT_EQ(0, std::memcmp(dst.data(), src.data(), copied)) << "round " << round;
        }
        // Searched in a copy whose slack after the n bytes holds both searched bytes.
        std::string padded = src.substr(0, n) + std::string(kCopySlack / 2, '$') +
                             std::string(kCopySlack / 2, ' ');
        ASSERT_EQ(ReferenceEndsInReference(src.substr(0, n)), form.ends(padded.data(), n))
            << "round " << round << ", n " << n;
      }
    }
  }
}

}  // namespace
}  // namespace zop
