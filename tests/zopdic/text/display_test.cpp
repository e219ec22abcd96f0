// display_test.cpp -- Shift_JIS text shown to an author: converted as iconv converts
// whole texts, and quoted on one line with control bytes escaped.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <random>
#include <string>

#include "text/display.h"
#include "test_util.h"

namespace {

using zop_test::Sjis;

// iconv over the whole text, escaping each byte at which it stops.
std::string IconvWhole(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out;
  char* in = const_cast<char*>(sjis.data());
  size_t left = sjis.size();
  while (left > 0) {
    char buffer[256];
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t rc = iconv(cd, &in, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(*in));
    out += escape;
    ++in;
    --left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

std::string Utf8(const std::string& sjis) {
  std::string out;
  zopdic::AppendUtf8(out, sjis, false);
  return out;
}

TEST(ZopdicDisplay, ConvertsEveryCharacterAsIconvDoesOverWholeTexts) {
  for (int a = 0; a < 256; ++a) {
    std::string one(1, static_cast<char>(a));
    ASSERT_EQ(IconvWhole(one), Utf8(one)) << a;
    for (int b = 0; b < 256; ++b) {
      std::string two = one + static_cast<char>(b);
      ASSERT_EQ(IconvWhole(two), Utf8(two)) << a << " " << b;
    }
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = static_cast<int>(rng() % 24); n > 0; --n) {
      uint32_t r = rng();
      text += static_cast<char>(r % 4 == 0 ? 0x81 + r / 4 % 0x6F : r % 4 == 1 ? 0x40 + r / 4 % 0xBD
                                                                                : r / 4 % 256);
    }
    ASSERT_EQ(IconvWhole(text), Utf8(text)) << testing::PrintToString(text);
  }
}

TEST(ZopdicDisplay, QuotesOnOneLineWithControlBytesEscaped) {
  EXPECT_EQ("\"a\\tb\\r\\n\\x01\\x7F\"", zopdic::Quote("a\tb\r\n\x01\x7F"));
  EXPECT_EQ("\"\\x83\\n\"", zopdic::Quote("\x83\n"));  // a lead byte before a line feed
  EXPECT_EQ("\"ソ表ｱ\\x80\"", zopdic::Quote(Sjis("ソ表ｱ") + "\x80"));
}

}  // namespace
