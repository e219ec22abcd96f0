// report.cpp -- formats a message and delivers it in the caller's error mode.
// The buffer is fixed; vsnprintf cuts a message that does not fit, it never overflows.
#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "platform.h"
#include "zop.h"

namespace zop {

void WriteNotice(std::FILE* out, std::FILE* in, const char* caption, const char* text) {
  std::fprintf(out, "[%s]\n%s\n", caption, text);
  if (in) {
    std::fputs("[OK: Enter]", out);
    std::fflush(out);
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
    }
    std::fputc('\n', out);
  }
  std::fflush(out);
}

void ReportError(int32_t mode, const char* format, ...) {
  if (mode != ZOP_ERRMODE_DIALOG && mode != ZOP_ERRMODE_STDERR) return;
  char message[kReportBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (mode == ZOP_ERRMODE_DIALOG) {
    ShowErrorDialog(kErrorCaption, message);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
}

}  // namespace zop
