// json.cpp -- JSON strings for programs.
#include "system/json.h"

#include "text/utf8.h"

namespace zopdic {

// Walks the bytes once: those from 0x80 up go through DecodeUtf8 and are copied as whole
// characters, the others are copied or escaped singly.
void AppendJsonString(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = p[i];
    if (c >= 0x80) {
      Utf8Char u = DecodeUtf8(p + i, s.size() - i);
      if (u.length == 0) {
        // Only one byte is passed over, so decoding resumes at the very next one.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.substr(i, u.length));
        i += u.length;
      }
      continue;
    }
    ++i;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace zopdic
