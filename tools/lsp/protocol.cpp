// protocol.cpp -- the protocol's types to and from JSON.
#include "lsp/protocol.h"

#include <algorithm>

#include "system/json.h"

namespace zopdic {

using nlohmann::json;

TextPosition ReadPosition(const json& p) {
  TextPosition pos;
  pos.line = static_cast<uint32_t>(std::min<int64_t>(p.at("line").get<int64_t>(), UINT32_MAX));
  pos.character =
      static_cast<uint32_t>(std::min<int64_t>(p.at("character").get<int64_t>(), UINT32_MAX));
  return pos;
}

uint64_t ReadOffset(const PositionedText& t, const json& position) {
  return OffsetOf(t.text, t.lines, ReadPosition(position), t.encoding);
}

TextRange ReadRange(const PositionedText& t, const json& range) {
  uint64_t begin = ReadOffset(t, range.at("start"));
  return TextRange{begin, ReadOffset(t, range.at("end"))};
}

std::string ParamsErrorText(const json::exception& e) {
  if (e.id == 403) {  // a member that is not there: its name is in the library's text
    std::string_view what = e.what();
    size_t open = what.find("key '");
    size_t close = open == std::string_view::npos ? open : what.rfind('\'');
    if (close != std::string_view::npos && close > open + 5) {
      return "the params lack the member \"" +
             std::string(what.substr(open + 5, close - open - 5)) + "\"";
    }
    return "the params lack a member that this method needs";
  }
  if (e.id >= 300 && e.id < 400) return "a member of the params has the wrong type";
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
  if (out.back() != '[') out += ',';
  out += "{\"range\":" + written(range) + ",\"severity\":" + std::to_string(severity) +
         ",\"source\":\"zopdic\"";
  if (extras.code) out += std::string(",\"code\":\"") + extras.code + '"';
  if (extras.unnecessary) out += ",\"tags\":[1]";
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
