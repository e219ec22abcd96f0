// message.cpp -- the strings of a message mended before nlohmann/json reads it, which
// refuses half a surrogate pair and bytes that are no UTF-8, and has no lenient reading.
#include "lsp/message.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "checks/encoding.h"
#include "text/cp932.h"
#include "text/stray.h"
#include "text/utf8.h"

namespace zopdic {

using nlohmann::json;

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr char kMark = '\xFF';                   // never a byte of UTF-8
// Arrays and objects nested deeper than this are not read: the library copies, compares
// and writes values by recursion, which such nesting would take past the stack's end.
constexpr size_t kDeepest = 512;

// A byte that stood in a string, at a byte offset of the string's value.
struct Mark {
  size_t string = 0;  // the string's place among the strings of the content, from 0
  uint64_t offset = 0;
  uint8_t byte = 0;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of an escape \uXXXX at in[at], or -1.
int32_t EscapedUnit(std::string_view in, size_t at) {
  if (at + 6 > in.size() || in[at] != '\\' || in[at + 1] != 'u') return -1;
  int32_t unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int h = HexValue(in[i]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

uint64_t Utf8Length(int32_t unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

// The mended content as it is built: in[0, copied) is in out already once out is begun.
struct Mender {
  std::string_view in;
  std::string& out;
  size_t copied = 0;
  bool begun = false;
};

// Puts with in the place of in[at, at + length), beginning out at the first call.
void Replace(Mender& m, size_t at, size_t length, std::string_view with) {
  if (!m.begun) {
    m.out.reserve(m.in.size() + m.in.size() / 8 + 16);
    m.begun = true;
  }
  m.out.append(m.in.substr(m.copied, at - m.copied));
  m.out.append(with);
  m.copied = at + length;
}

// Steps i past the escape at in[i] and counts the bytes of its value; a surrogate
// without its other half becomes \ufffd, marked as the half it was in the string's marks.
void MendEscape(Mender& m, size_t& i, uint64_t& value, size_t string, std::vector<Mark>& marks) {
  std::string_view in = m.in;
  int32_t unit = EscapedUnit(in, i);
  if (unit < 0) {  // a short escape, or one that the parser will refuse
    i = std::min(in.size(), i + 2);
    value += 1;
  } else if (unit >= 0xD800 && unit <= 0xDBFF) {
    int32_t low = EscapedUnit(in, i + 6);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      i += 12;
      value += 4;
    } else {
      marks.push_back(Mark{string, value, kLoneHighSurrogate});
      Replace(m, i, 6, "\\ufffd");
      i += 6;
      value += 3;
    }
  } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
    marks.push_back(Mark{string, value, kLoneLowSurrogate});
    Replace(m, i, 6, "\\ufffd");
    i += 6;
    value += 3;
  } else {
    i += 6;
    value += Utf8Length(unit);
  }
}

// The content with its strings mended, and where each byte that was no UTF-8 went; out is
// left empty when nothing needs mending. too_deep is the offset of the first bracket that
// opens an array or object past kDeepest, or npos.
void Mend(std::string_view in, std::string& out, std::vector<Mark>& marks, size_t& too_deep) {
  Mender m{in, out};
  size_t strings = 0;
  size_t depth = 0;
  too_deep = std::string_view::npos;
  for (size_t i = 0; i < in.size();) {
    if (in[i] != '"') {
      if (in[i] == '[' || in[i] == '{') {
        if (++depth > kDeepest && too_deep == std::string_view::npos) too_deep = i;
      } else if ((in[i] == ']' || in[i] == '}') && depth > 0) {
        --depth;
      }
      ++i;
      continue;
    }
    // A string: its value's bytes are counted as they are read.
    const size_t string = strings++;
    uint64_t value = 0;
    ++i;
    while (i < in.size() && in[i] != '"') {
      unsigned char c = static_cast<unsigned char>(in[i]);
      if (c == '\\') {
        MendEscape(m, i, value, string, marks);
        continue;
      }
      if (c < 0x80) {
        ++i;
        ++value;
        continue;
      }
      Utf8Char u = DecodeUtf8(reinterpret_cast<const unsigned char*>(in.data() + i), in.size() - i);
      if (u.valid) {
        i += u.length;
        value += u.length;
        continue;
      }
      marks.push_back(Mark{string, value, c});
      Replace(m, i, 1, kReplacement);
      ++i;
      value += 3;
    }
    if (i < in.size()) ++i;  // the closing quote
  }
  if (m.begun) out.append(in.substr(m.copied));
}

// The offset of the first number outside the strings of in that a double cannot hold, or
// npos.
size_t UnheldNumberAt(std::string_view in) {
  for (size_t i = 0; i < in.size();) {
    char c = in[i];
    if (c == '"') {  // a string, passed over with its escapes
      for (++i; i < in.size() && in[i] != '"'; i += in[i] == '\\' ? 2 : 1) {
      }
      ++i;
      continue;
    }
    if (c != '-' && !(c >= '0' && c <= '9')) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < in.size() && in[end] != '\0' && std::strchr("0123456789+-.eE", in[end])) ++end;
    std::string number(in.substr(i, end - i));
    if (!std::isfinite(std::strtod(number.c_str(), nullptr))) return i;
    i = end;
  }
  return std::string_view::npos;
}

// Strings of at least this many bytes are taken out of a message before the JSON library
// reads it, and put back as values once it has: its lexer keeps a string twice while it
// reads it, in buffers that double as they grow, and then copies it into the value, which
// for an editor's text of a megabyte came to five times its size at once.
constexpr size_t kLongString = size_t{16} << 10;

// A string value taken out of a message, decoded.
struct TakenString {
  size_t string = 0;  // its place among the strings of the content, from 0
  std::string value;
};

void AppendUtf8Unit(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the JSON string whose opening quote is in[begin] into out, as the library would.
// Returns the offset after its closing quote, or npos where it holds what the library
// refuses (a control character, an unknown escape, half a surrogate pair) or has no end,
// which the library's own reading then reports. in is mended: its bytes are UTF-8.
size_t DecodeJsonString(std::string_view in, size_t begin, std::string& out) {
  size_t i = begin + 1;
  while (i < in.size()) {
    const size_t plain = in.find_first_of("\\\"", i);
    if (plain == std::string_view::npos) return std::string_view::npos;
    for (size_t k = i; k < plain; ++k) {
      if (static_cast<unsigned char>(in[k]) < 0x20) return std::string_view::npos;
    }
    out.append(in.substr(i, plain - i));
    i = plain;
    if (in[i] == '"') return i + 1;
    if (i + 1 >= in.size()) return std::string_view::npos;
    const char e = in[i + 1];
    static constexpr char kEscaped[] = "\"\\/bfnrt";
    static constexpr char kDecoded[] = "\"\\/\b\f\n\r\t";
    const char* simple = e != '\0' ? std::strchr(kEscaped, e) : nullptr;
    if (simple) {
      out += kDecoded[simple - kEscaped];
      i += 2;
      continue;
    }
    const int32_t unit = EscapedUnit(in, i);
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return std::string_view::npos;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const int32_t low = EscapedUnit(in, i + 6);
      if (low < 0xDC00 || low > 0xDFFF) return std::string_view::npos;
      AppendUtf8Unit(out, 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                              (static_cast<uint32_t>(low) - 0xDC00));
      i += 12;
      continue;
    }
    AppendUtf8Unit(out, static_cast<uint32_t>(unit));
    i += 6;
  }
  return std::string_view::npos;
}

// The content with each long string value (not a key) in its place made empty, and the
// values taken, decoded; out is left empty when none is taken. Content that the library
// will refuse keeps its strings, so that its reading says where.
void TakeLongStrings(std::string_view in, std::string& out, std::vector<TakenString>& taken) {
  size_t strings = 0;
  size_t copied = 0;
  for (size_t i = 0; i < in.size();) {
    if (in[i] != '"') {
      ++i;
      continue;
    }
    const size_t begin = i;
    const size_t string = strings++;
    for (++i; i < in.size() && in[i] != '"'; i += in[i] == '\\' ? 2 : 1) {
    }
    const size_t end = std::min(in.size(), i + 1);  // after the closing quote
    i = end;
    if (end - begin < kLongString) continue;
    size_t after = in.find_first_not_of(" \t\r\n", end);
    if (after != std::string_view::npos && in[after] == ':') continue;  // a key
    std::string value;
    value.reserve(end - begin);
    if (DecodeJsonString(in, begin, value) != end) continue;
    if (out.empty()) out.reserve(in.size() / 16 + 64);
    out.append(in.substr(copied, begin - copied));
    out += "\"\"";
    copied = end;
    taken.push_back(TakenString{string, std::move(value)});
  }
  if (!taken.empty()) out.append(in.substr(copied));
}

// Parses text, marking each U+FFFD of marks in a member "text" with its byte. Any error of
// the library's reading is an unread message: in a syntax error, or a number that the
// library cannot hold (or a lack of memory).
// The strings of taken, when given, are put back in their places first.
json ParseMarked(std::string_view text, const std::vector<Mark>& marks, Unread& unread,
                 std::vector<TakenString>* taken = nullptr) {
  size_t strings = 0;
  size_t next = 0;  // the first mark not yet placed
  size_t next_taken = 0;
  std::string key;
  json::parser_callback_t mark = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key) {
      key = parsed.get<std::string>();
    } else if (event == json::parse_event_t::array_start) {
      key.clear();
    }
    bool string = event == json::parse_event_t::key ||
                  (event == json::parse_event_t::value && parsed.is_string());
    if (!string) return true;
    const size_t at = strings++;
    bool text_value = event == json::parse_event_t::value && key == "text";
    if (taken && next_taken < taken->size() && (*taken)[next_taken].string == at) {
      if (event == json::parse_event_t::value) {
        parsed.get_ref<std::string&>() = std::move((*taken)[next_taken].value);
      }
      ++next_taken;
    }
    for (; next < marks.size() && marks[next].string == at; ++next) {
      if (!text_value) continue;
      std::string& value = parsed.get_ref<std::string&>();
      const Mark& m = marks[next];
      if (m.offset + 3 <= value.size() && value.compare(m.offset, 3, kReplacement) == 0) {
        value[m.offset] = kMark;
        value[m.offset + 1] = static_cast<char>(m.byte);
        value[m.offset + 2] = kMark;
      }
    }
    return true;
  };
  try {
    if (marks.empty() && !taken) return json::parse(text.begin(), text.end());
    return json::parse(text.begin(), text.end(), mark);
  } catch (const json::parse_error& e) {
    unread.syntax = true;
    unread.at = e.byte > 0 ? e.byte - 1 : 0;
    unread.why = "the message is not JSON";
  } catch (const json::out_of_range&) {
    unread.at = std::min(UnheldNumberAt(text), text.size());
    unread.why = "the message holds a number too large to read";
  } catch (const std::bad_alloc&) {
    unread.why = "the message is too large to read in the memory left";
  } catch (const std::exception&) {
    unread.syntax = true;
    unread.why = "the message is not JSON";
  }
  return json::value_t::discarded;
}

}  // namespace

json ParseMessage(std::string_view content, Unread& unread) {
  unread = Unread{};
  std::string mended;
  std::vector<Mark> marks;
  size_t too_deep = 0;
  Mend(content, mended, marks, too_deep);
  json message;
  if (too_deep != std::string_view::npos) {
    unread.at = too_deep;
    unread.why = "the message nests arrays and objects deeper than " + std::to_string(kDeepest);
    message = json::value_t::discarded;
  } else {
    std::string_view text = mended.empty() ? content : std::string_view(mended);
    std::string shorter;
    std::vector<TakenString> taken;
    TakeLongStrings(text, shorter, taken);
    if (!taken.empty()) {
      std::string().swap(mended);  // the strings taken hold what it had
      message = ParseMarked(shorter, marks, unread, &taken);
    }
    if (taken.empty() || message.is_discarded()) {
      if (!taken.empty()) {  // read again whole, for the place of the fault
        mended.clear();
        marks.clear();
        Mend(content, mended, marks, too_deep);
        text = mended.empty() ? content : std::string_view(mended);
        unread = Unread{};
      }
      message = ParseMarked(text, marks, unread);
    }
  }
  if (message.is_discarded()) {
    unread.at = std::min(unread.at, content.size());
    unread.why += " (at byte " + std::to_string(unread.at) + " of " +
                  std::to_string(content.size()) + ")";
  }
  return message;
}

std::vector<RepairedByte> TakeRepairedBytes(std::string& text) {
  std::vector<RepairedByte> out;
  char* data = text.data();
  size_t at = 0;
  while (at < text.size()) {
    void* found = std::memchr(data + at, kMark, text.size() - at);
    if (!found) break;
    at = static_cast<size_t>(static_cast<char*>(found) - data);
    if (at + 2 < text.size() && data[at + 2] == kMark) {
      out.push_back(RepairedByte{at, static_cast<uint8_t>(data[at + 1])});
      std::memcpy(data + at, kReplacement, 3);
      at += 3;
    } else {
      ++at;
    }
  }
  return out;
}

void SpliceRepairedBytes(std::vector<RepairedByte>& bytes, uint64_t begin, uint64_t end,
                         uint64_t piece_size, const std::vector<RepairedByte>& in_piece) {
  if (bytes.empty() && in_piece.empty()) return;
  auto before = [](const RepairedByte& r, uint64_t at) { return r.offset < at; };
  auto first = std::lower_bound(bytes.begin(), bytes.end(), begin, before);
  auto last = std::lower_bound(first, bytes.end(), end, before);
  for (auto i = last; i != bytes.end(); ++i) i->offset = i->offset - (end - begin) + piece_size;
  auto at = bytes.erase(first, last);
  std::vector<RepairedByte> added = in_piece;
  for (RepairedByte& r : added) r.offset += begin;
  bytes.insert(at, added.begin(), added.end());
}

Problem RepairedByteProblem(uint8_t byte, bool shift_jis) {
  if (byte == kLoneHighSurrogate || byte == kLoneLowSurrogate) {
    return Problem{0, Severity::kError, ProblemKind::kNotUtf8,
                   byte == kLoneHighSurrogate
                       ? N_("half a character stands here in what the editor sent: a high "
                            "surrogate (\\uD800-\\uDBFF) without the low one after it, kept as "
                            "U+FFFD; the character is lost, type it again")
                       : N_("half a character stands here in what the editor sent: a low "
                            "surrogate (\\uDC00-\\uDFFF) without the high one before it, kept as "
                            "U+FFFD; the character is lost, type it again"),
                   {}};
  }
  if (shift_jis && (FindStrayByte(byte) != nullptr || IsCp932LeadByte(byte))) {
    return StrayByteProblem(byte);
  }
  char c = static_cast<char>(byte);
  std::vector<Snagged> snags(1);
  snags[0].length = 1;
  snags[0].snag = Snag::kInvalid;
  std::vector<Problem> problems;
  AddSnagProblems(std::string_view(&c, 1), Direction::kToSjis, snags, problems);
  return problems.empty() ? Problem{} : problems[0];
}

json ReadMemberOfBrokenJson(std::string_view in, std::initializer_list<std::string_view> path) {
  // The open objects and arrays, each with the member being read; past a small depth
  // they are only counted, since no path reaches so deep.
  struct Frame {
    bool object = false;
    bool want_key = false;
    std::string_view key;
  };
  std::vector<Frame> frames;
  size_t deeper = 0;
  auto at_path = [&] {
    if (deeper > 0 || frames.size() != path.size()) return false;
    auto p = path.begin();
    for (const Frame& f : frames) {
      if (!f.object || f.want_key || f.key != *p++) return false;
    }
    return true;
  };
  for (size_t i = 0; i < in.size();) {
    char c = in[i];
    if (c == '{' || c == '[') {
      if (frames.size() < 8) {
        frames.push_back(Frame{c == '{', c == '{', {}});
      } else {
        ++deeper;
      }
    } else if (c == '}' || c == ']') {
      if (deeper > 0) {
        --deeper;
      } else if (!frames.empty()) {
        frames.pop_back();
      }
    } else if (c == ',' && deeper == 0 && !frames.empty() && frames.back().object) {
      frames.back().want_key = true;
      frames.back().key = {};
    } else if (c == '"') {
      size_t end = i + 1;
      while (end < in.size() && in[end] != '"') end += in[end] == '\\' ? 2 : 1;
      if (end >= in.size()) break;
      std::string_view token = in.substr(i, end + 1 - i);
      if (deeper == 0 && !frames.empty() && frames.back().want_key) {
        frames.back().key = token.substr(1, token.size() - 2);
        frames.back().want_key = false;
      } else if (at_path()) {
        Unread ignored;
        json value = ParseMessage(token, ignored);
        return value.is_string() ? value : json(json::value_t::discarded);
      }
      i = end + 1;
      continue;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t end = i + 1;
      while (end < in.size() && in[end] >= '0' && in[end] <= '9') ++end;
      if (at_path() && end - i <= 18 && (end == in.size() || std::strchr(" \t\r\n,}", in[end]))) {
        return json::parse(in.substr(i, end - i), nullptr, false);
      }
      i = end;
      continue;
    }
    ++i;
  }
  return json::value_t::discarded;
}

}  // namespace zopdic
