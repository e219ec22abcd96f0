// protocol.h -- the protocol's types as JSON: positions, ranges, locations and
// diagnostics to and from the text's byte offsets, and the error codes of JSON-RPC and of
// the protocol. Offsets become positions only here and in the handlers that call these.
#ifndef ZOPDIC_LSP_PROTOCOL_H
#define ZOPDIC_LSP_PROTOCOL_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/analysis.h"
#include "text/positions.h"

namespace zopdic {

// The error codes of JSON-RPC and of the protocol.
namespace rpc_error {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestFailed = -32803;
inline constexpr int kRequestCancelled = -32800;
}  // namespace rpc_error

// A text as the positions of a message count it.
struct PositionedText {
  std::string_view text;
  const LineIndex& lines;
  PositionEncoding encoding;
};

// The integer v of a message, in [lowest, highest]. Throws nlohmann::json::type_error
// when v is no number, and out_of_range (406) when it is a fraction, a number that JSON
// reads as a double (1E300), or an integer outside the bounds or 64 bits.
int64_t ReadInteger(const nlohmann::json& v, int64_t lowest = 0, int64_t highest = INT64_MAX);

// A Position read: its line and character, each clamped to 32 bits. Throws
// nlohmann::json::exception when it has no such integers, or one below 0.
TextPosition ReadPosition(const nlohmann::json& position);

// What is wrong with a request's params, in our own words, from the error that reading
// them gave: the member that is missing, or that one has the wrong type.
std::string ParamsErrorText(const nlohmann::json::exception& e);

// The offset in the text of a Position, and of the two ends of a Range. Throw as
// ReadPosition does.
uint64_t ReadOffset(const PositionedText& t, const nlohmann::json& position);
TextRange ReadRange(const PositionedText& t, const nlohmann::json& range);

nlohmann::json PositionJson(TextPosition p);
nlohmann::json RangeJson(const PositionedText& t, TextRange range);
nlohmann::json LocationJson(const std::string& uri, nlohmann::json range);

// What a diagnostic carries besides its range, severity and message.
struct DiagnosticExtras {
  const char* code = nullptr;
  bool unnecessary = false;               // DiagnosticTag.Unnecessary
  TextRange related;                      // the other place it is about, in the text
  const char* related_message = nullptr;  // null: no other place
};

// Appends one diagnostic as JSON to an array being written in out (after its '['). A
// large dictionary can have thousands, so they are written straight into the message
// rather than built as JSON values first; uri is of the document, for the related place.
void AppendDiagnostic(std::string& out, const PositionedText& t, const std::string& uri,
                      TextRange range, int severity, const std::string& message,
                      const DiagnosticExtras& extras = {});

}  // namespace zopdic

#endif  // ZOPDIC_LSP_PROTOCOL_H
