// workbench_internal.h -- the state and helpers behind the workbench's C interface, for
// the module's own exports beside it (web/glue.cpp): none of it leaves libzopdic.
#ifndef ZOPDIC_CAPI_WORKBENCH_INTERNAL_H
#define ZOPDIC_CAPI_WORKBENCH_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "messages.h"
#include "problem.h"
#include "text/convert.h"
#include "text/positions.h"

namespace zopdic_capi {

extern zop::EngineState g_state;  // the dictionary of zw_load and zw_make
extern std::string g_json;        // the last call's JSON
extern std::string g_bytes;       // the last call's bytes
extern zopdic::Language g_language;  // of the messages of the calls (zw_language)

// The error mode for a state that a call loads (the messages written, or taken), and the
// taken messages cleared for that call.
int32_t CallMode();

// Shift_JIS text as zopdic shows it in UTF-8 (bytes that do not convert as \xHH), as a
// JSON string, appended to out.
void JsonSjis(std::string& out, std::string_view sjis);

// A problem's range in the text: [begin, end) as offsets into it.
struct TextRange {
  std::string_view text;
  const zopdic::LineIndex* lines = nullptr;
  uint64_t begin = 0, end = 0;
};

// The problems as a JSON array appended to out, each at its place in the bytes given;
// ranges, when given, hold one for each.
void JsonProblems(std::string& out, const std::vector<zopdic::Problem>& problems,
                  const std::vector<zopdic::Place>& places,
                  const std::vector<TextRange>* ranges = nullptr);

// The places of problems that are placed in the bytes already (a file as an editor
// opens it).
std::vector<zopdic::Place> OwnPlaces(const std::vector<zopdic::Problem>& problems);

// The dictionary that a call was given, as the library reads it.
struct Input {
  std::string_view source;  // as given
  bool from_utf8 = false;
  zopdic::Conversion conversion;
  std::string_view bytes;  // Shift_JIS
};

// Reads the given bytes into in; returns false, with convert's problems in g_json, when
// they are UTF-8 text that does not convert.
bool ReadInput(const char* data, size_t size, int from_utf8, Input& in);

}  // namespace zopdic_capi

#endif  // ZOPDIC_CAPI_WORKBENCH_INTERNAL_H
