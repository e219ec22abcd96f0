// report.cpp -- formats a message and delivers it in the caller's error mode.
// The buffer is fixed; vsnprintf cuts a message that does not fit, it never overflows.
// A terminal under a UTF-8 locale is shown the text in UTF-8, anything else the bytes.
#include "report.h"

#include <cstdarg>
#include <cstdio>

#include "platform.h"
#include "terminal.h"
#include "testing.h"
#include "zop.h"

namespace zop {

namespace {
ReportSink g_sink = nullptr;
void* g_sink_context = nullptr;
}  // namespace

void SetReportSink(ReportSink sink, void* context) {
  g_sink = sink;
  g_sink_context = context;
}

void WriteNotice(std::FILE* out, std::FILE* in, const char* caption, const char* text) {
  const bool utf8 = IsUtf8Terminal(out);
  std::fputc('[', out);
  WriteText(out, caption, utf8);
  std::fputs("]\n", out);
  WriteText(out, text, utf8);
  std::fputc('\n', out);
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
  if (mode != ZOP_ERRMODE_DIALOG && mode != ZOP_ERRMODE_STDERR && !g_sink) return;
  char message[kReportBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (g_sink) g_sink(g_sink_context, message);
  if (mode == ZOP_ERRMODE_DIALOG) {
    ShowErrorDialog(kErrorCaption, message);
  } else if (mode == ZOP_ERRMODE_STDERR) {
    WriteText(stderr, message, IsUtf8Terminal(stderr));
    std::fputc('\n', stderr);
  }
}

}  // namespace zop
