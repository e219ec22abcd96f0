// json.h -- JSON as the workbench writes it for programs: strings of UTF-8 text.
// Plain appends to a string; nothing here reads JSON.
#ifndef ZOPDIC_JSON_H
#define ZOPDIC_JSON_H

#include <string>
#include <string_view>

namespace zopdic {

// Appends s (UTF-8) to out as a JSON string, quoted and escaped; a byte that begins no
// UTF-8 character becomes U+FFFD, so that what is written always parses.
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace zopdic

#endif  // ZOPDIC_JSON_H
