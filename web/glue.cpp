// glue.cpp -- what the WebAssembly module needs beside the functions it exports, which
// are the workbench's C interface (tools/capi/workbench.h, compiled into the module).
//
// Each works on the instance's own engine state and the workbench's analyses, takes a
// dictionary as bytes in the instance's memory (Shift_JIS, or UTF-8 text to convert as
// zopdic convert does) and leaves what it makes in one output buffer: JSON for the
// JavaScript side to parse, or bytes. The library's messages go to standard error in
// error mode 1, where the JavaScript side reads them as bytes; where the library ends the
// process, the instance ends.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "capi/workbench.h"
#include "capi/workbench_internal.h"

// The module's own exports beside the interface's use its state and helpers.
using namespace zopdic_capi;

// The library's line where memory runs out reads as on Linux, where the engine's tests
// and its users see it: this C library's own text for ENOMEM differs.
extern "C" void perror(const char* prefix) {
  int error = errno;
  const char* text = error == ENOMEM ? "Cannot allocate memory" : std::strerror(error);
  if (prefix && *prefix) {
    std::fprintf(stderr, "%s: %s\n", prefix, text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
}
