// uri.cpp -- file: URIs to paths, by the rules of RFC 8089 that editors follow.
#include "lsp/uri.h"

#include <algorithm>

namespace zopdic {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text with each %HH replaced by its byte; false where a byte would be NUL, which no
// name holds and which would cut the name short.
bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    int high = 0, low = 0;
    if (text[i] == '%' && i + 2 < text.size() && (high = HexValue(text[i + 1])) >= 0 &&
        (low = HexValue(text[i + 2])) >= 0) {
      char byte = static_cast<char>(high * 16 + low);
      if (byte == '\0') return false;
      out += byte;
      i += 2;
    } else {
      out += text[i];
    }
  }
  return true;
}

bool IsDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
         (path.size() == 2 || path[2] == '/');
}

}  // namespace

std::string PathOfFileUri(std::string_view uri, PathStyle style) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return "";
  uri.remove_prefix(kScheme.size());
  // What stands before the path is the host: none, or localhost, is this machine.
  const size_t slash = std::min(uri.find('/'), uri.size());
  std::string host, path;
  if (!Unescape(uri.substr(0, slash), host) || !Unescape(uri.substr(slash), path)) return "";
  if (host == "localhost") host.clear();
  if (path.empty()) return "";
  if (style == PathStyle::kPosix) return host.empty() ? path : "";
  // Windows: /C:/a is the drive's, //server/share/a and file://server/share/a a share's,
  // and a path without a drive the current drive's.
  if (host.empty() && IsDrive(std::string_view(path).substr(1))) path.erase(0, 1);
  if (!host.empty()) path = "//" + host + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace zopdic
