// uri.h -- the file a document's URI names. Editors send file: URIs in more than one
// form: VS Code on Windows escapes the colon and lowers the drive letter
// (file:///c%3A/dics/mine.dic), other clients send file:///C:/dics/mine.dic, and a share
// comes as file://server/share/mine.dic. The URI itself stays as the editor sent it:
// answers name the document by it, so a path is never turned back into one.
#ifndef ZOPDIC_LSP_URI_H
#define ZOPDIC_LSP_URI_H

#include <string>
#include <string_view>

#include "system/files.h"

namespace zopdic {

// The path (UTF-8, as the program's names are) of the file that a file: URI names, or
// empty when the URI names no file that can be opened here: another scheme, another host
// on POSIX, an escape that stands for a NUL byte, or no path at all.
std::string PathOfFileUri(std::string_view uri, PathStyle style);

}  // namespace zopdic

#endif  // ZOPDIC_LSP_URI_H
