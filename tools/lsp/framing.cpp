// framing.cpp -- headers read line by line, content by its length, and the search for
// the next header after bytes that are none.
#include "lsp/framing.h"

#include <algorithm>
#include <cctype>

namespace zopdic {
namespace {

constexpr std::string_view kLengthName = "content-length:";

bool SameLetters(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// Where "Content-Length:" begins in line, in any case, from offset from; or npos.
size_t FindLengthName(std::string_view line, size_t from) {
  for (size_t i = from; i + kLengthName.size() <= line.size(); ++i) {
    if (SameLetters(line.substr(i, kLengthName.size()), kLengthName)) return i;
  }
  return std::string_view::npos;
}

// A character of a header field's name (an HTTP token).
bool IsTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Up to 40 bytes of text for the log: printable ASCII as it is, other bytes as \xNN.
std::string Shown(std::string_view text) {
  std::string out = "\"";
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size() && i < 40; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (text.size() > 40) out += "...";
  return out + "\"";
}

void StartHeader(FrameReader& r) {
  r.state = FrameReader::State::kHeader;
  r.line.clear();
  r.header_bytes = 0;
  r.fields = false;
  r.length = -1;
  r.lengths_differ = false;
  r.bad_length = false;
}

// Skips from here to the next "Content-Length:", saying once why.
void Seek(FrameReader& r, const FrameLog& log, const std::string& why) {
  StartHeader(r);
  r.state = FrameReader::State::kSeeking;
  if (log) log(why + ": the input was skipped up to the next Content-Length");
}

// Handles one header line, without its line end.
void HeaderLine(FrameReader& r, std::string line, const FrameContent& content,
                const FrameLog& log) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t found = FindLengthName(line, 0);
  if (found != 0 && found != std::string::npos) {  // junk before a header that begins here
    if (log) {
      log("bytes that are no message header were skipped: " + Shown(line.substr(0, found)));
    }
    line.erase(0, found);
    found = 0;
    StartHeader(r);
  }
  if (line.empty()) {
    if (!r.fields) {
      Seek(r, log, "an empty line before a message header");
      return;
    }
    if (r.lengths_differ) {
      Seek(r, log, "a message header with two different Content-Length values");
    } else if (r.bad_length) {
      Seek(r, log, "a message header whose Content-Length is not a number of bytes");
    } else if (r.length < 0) {
      Seek(r, log, "a message header without a Content-Length");
    } else if (static_cast<uint64_t>(r.length) > r.longest_message) {
      if (log) {
        log("a message of " + std::to_string(r.length) + " bytes is longer than " +
            std::to_string(r.longest_message) + " and was skipped");
      }
      r.state = FrameReader::State::kSkipBody;
      r.body_left = static_cast<size_t>(r.length);
    } else {
      r.state = FrameReader::State::kBody;
      r.body_left = static_cast<size_t>(r.length);
      r.body.reserve(r.body_left);
      if (r.body_left == 0) {
        StartHeader(r);
        std::string empty;
        content(empty);
      }
    }
    return;
  }
  size_t colon = line.find(':');
  if (colon == 0 || colon == std::string::npos ||
      !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), IsTokenChar)) {
    Seek(r, log, "a line that is no message header (" + Shown(line) + ")");
    return;
  }
  r.fields = true;
  if (colon + 1 != kLengthName.size() || found != 0) return;  // another field: not needed
  std::string_view v = std::string_view(line).substr(colon + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (v.empty() || v.size() > 15 ||
      !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    r.bad_length = true;
    return;
  }
  int64_t length = 0;
  for (char c : v) length = length * 10 + (c - '0');
  if (r.length >= 0 && r.length != length) r.lengths_differ = true;
  r.length = length;
}

}  // namespace

void FeedFrames(FrameReader& r, std::string_view bytes, const FrameContent& content,
                const FrameLog& log) {
  using State = FrameReader::State;
  while (!bytes.empty()) {
    switch (r.state) {
      case State::kBody:
      case State::kSkipBody: {
        size_t take = std::min(bytes.size(), r.body_left);
        if (r.state == State::kBody) r.body.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        r.body_left -= take;
        if (r.body_left > 0) return;
        bool whole = r.state == State::kBody;
        StartHeader(r);
        if (whole) {
          std::string body;
          body.swap(r.body);  // a document's worth of bytes, not kept while it is handled
          content(body);
        }
        break;
      }
      case State::kSeeking: {
        // The last bytes are kept, so that a name cut between two pieces is found.
        size_t i = 0;
        bool found = false;
        while (i < bytes.size() && !found) {
          r.line += bytes[i++];
          if (r.line.size() > kLengthName.size()) r.line.erase(0, 1);
          found = SameLetters(r.line, kLengthName);
        }
        bytes.remove_prefix(i);
        if (found) {
          std::string name = std::move(r.line);
          StartHeader(r);
          r.line = std::move(name);
          r.header_bytes = r.line.size();
        }
        break;
      }
      case State::kHeader: {
        size_t lf = bytes.find('\n');
        size_t take = lf == std::string_view::npos ? bytes.size() : lf + 1;
        size_t room = r.longest_header > r.header_bytes ? r.longest_header - r.header_bytes : 0;
        if (take > room) {
          r.line.append(bytes.substr(0, room));
          bytes.remove_prefix(room);
          size_t found = FindLengthName(r.line, 1);
          // A header that begins inside the line is read from there; otherwise what may
          // begin the name at the line's end is looked at again.
          size_t keep = std::min<size_t>(r.line.size(), kLengthName.size() - 1);
          std::string rest = found != std::string::npos ? r.line.substr(found)
                                                        : r.line.substr(r.line.size() - keep);
          Seek(r, log,
               "a message header of more than " + std::to_string(r.longest_header) + " bytes");
          if (found != std::string::npos) StartHeader(r);
          r.line = std::move(rest);
          r.header_bytes = r.line.size();
          break;
        }
        r.line.append(bytes.substr(0, take));
        r.header_bytes += take;
        bytes.remove_prefix(take);
        if (lf == std::string_view::npos) return;
        std::string line = std::move(r.line);
        r.line.clear();
        line.pop_back();  // the line feed
        HeaderLine(r, std::move(line), content, log);
        break;
      }
    }
  }
}

}  // namespace zopdic
