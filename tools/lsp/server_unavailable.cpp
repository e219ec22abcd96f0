// server_unavailable.cpp -- RunLsp for a build without the language server (Windows, until
// the lens's child processes and file URIs have their Windows forms).
#include <cstdio>

#include "lsp/server.h"

namespace zopdic {

int RunLsp(int, int, const LspOptions&) {
  std::fprintf(stderr, "zopdic: lsp: the language server is not available on this build\n");
  return 1;
}

}  // namespace zopdic
