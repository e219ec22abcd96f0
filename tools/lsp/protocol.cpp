// protocol.cpp -- the protocol's types to and from JSON.
#include "lsp/protocol.h"

#include <algorithm>

#include "system/json.h"

namespace zopdic {

using nlohmann::json;

int64_t ReadInteger(const json& v, int64_t lowest, int64_t highest) {
  // A number of 2^63 or more that JSON reads as unsigned, a fraction and a number that
  // JSON reads as a double (1E300) are no integer of 64 bits.
  const bool fits = v.is_number_integer() && !(v.is_number_unsigned() &&
                                               v.get<uint64_t>() > uint64_t{INT64_MAX});
  // The two throws differ so that ParamsErrorText can tell them apart: 1.5 gives 406, a number out
  // of range, while "5" or null gives 302, a wrong type.
  if (!fits) {
    if (v.is_number()) {
      throw json::out_of_range::create(406, "a number of the params is no 64-bit integer",
                                       nullptr);
    }
    throw json::type_error::create(302, "a member of the params is no integer", nullptr);
  }
  // The check above must come first: an unsigned 2^64-1 converted here would turn into -1.
  int64_t n = v.get<int64_t>();
  if (n < lowest || n > highest) {
    throw json::out_of_range::create(406, "a number of the params is out of its range", nullptr);
  }
  return n;
}

TextPosition ReadPosition(const json& p) {
  TextPosition pos;
  // The clamp comes before the cast, which would otherwise wrap: a line of 4294967296 becomes
  // 4294967295, not 0. A negative line has already thrown, as the lowest bound defaults to 0.
  pos.line = static_cast<uint32_t>(std::min<int64_t>(ReadInteger(p.at("line")), UINT32_MAX));
  pos.character =
      static_cast<uint32_t>(std::min<int64_t>(ReadInteger(p.at("character")), UINT32_MAX));
  return pos;
}

uint64_t ReadOffset(const PositionedText& t, const json& position) {
  return OffsetOf(t.text, t.lines, ReadPosition(position), t.encoding);
}

TextRange ReadRange(const PositionedText& t, const json& range) {
  uint64_t begin = ReadOffset(t, range.at("start"));
  return TextRange{begin, ReadOffset(t, range.at("end"))};
}

// Goes by the library's error ids, which ReadInteger also uses for its own errors. 403 comes from
// at() on a missing member, so the readers here need no check of their own before they call it.
std::string ParamsErrorText(const json::exception& e) {
  if (e.id == 403) {  // a member that is not there: its name is in the library's text
    std::string_view what = e.what();
    size_t open = what.find("key '");
    size_t close = open == std::string_view::npos ? open : what.rfind('\'');
    // For "key 'line' not found", open + 5 is the l and close the quote after the e. The last
    // quote is taken, so a name that holds a quote stays whole. An empty name, or no second quote,
    // fails this test and gets the general text below.
    if (close != std::string_view::npos && close > open + 5) {
      return "the params lack the member \"" +
             std::string(what.substr(open + 5, close - open - 5)) + "\"";
    }
    return "the params lack a member that this method needs";
  }
  if (e.id >= 300 && e.id < 400) return "a member of the params has the wrong type";
  if (e.id == 406) return "a number of the params is no integer in its range";
  return "the params are not what this method takes";
}

json PositionJson(TextPosition p) { return json{{"line", p.line}, {"character", p.character}}; }

json RangeJson(const PositionedText& t, TextRange range) {
  return json{{"start", PositionJson(PositionOf(t.text, t.lines, range.begin, t.encoding))},
              {"end", PositionJson(PositionOf(t.text, t.lines, range.end, t.encoding))}};
}

json LocationJson(const std::string& uri, json range) {
  return json{{"uri", uri}, {"range", std::move(range)}};
}

void AppendDiagnostic(std::string& out, const PositionedText& t, const std::string& uri,
                      TextRange range, int severity, const std::string& message,
                      const DiagnosticExtras& extras) {
  auto written = [&](TextRange r) {
    TextPosition b = PositionOf(t.text, t.lines, r.begin, t.encoding);
    TextPosition e = PositionOf(t.text, t.lines, r.end, t.encoding);
    return "{\"start\":{\"line\":" + std::to_string(b.line) +
           ",\"character\":" + std::to_string(b.character) +
           "},\"end\":{\"line\":" + std::to_string(e.line) +
           ",\"character\":" + std::to_string(e.character) + "}}";
  };
  // out must not be empty here. A last character of '[' marks the first diagnostic of the array;
  // after any other, a comma is due.
  if (out.back() != '[') out += ',';
  out += "{\"range\":" + written(range) + ",\"severity\":" + std::to_string(severity) +
         ",\"source\":\"zopdic\"";
  // The code goes in unescaped, unlike uri and the messages, so it must hold no quote, backslash
  // or control character.
  if (extras.code) out += std::string(",\"code\":\"") + extras.code + '"';
  if (extras.unnecessary) out += ",\"tags\":[1]";
  // extras.related is read only when related_message is set, and its offsets count in the same
  // text t, under the same uri.
  if (extras.related_message) {
    out += ",\"relatedInformation\":[{\"location\":{\"uri\":";
    AppendJsonString(out, uri);
    out += ",\"range\":" + written(extras.related) + "},\"message\":";
    AppendJsonString(out, extras.related_message);
    out += "}]";
  }
  out += ",\"message\":";
  AppendJsonString(out, message);
  out += '}';
}

}  // namespace zopdic
