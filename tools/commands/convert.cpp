// convert.cpp -- zopdic convert: a dictionary from UTF-8 to Shift_JIS, or back.
#include <cstdio>
#include <string>

#include "commands/args.h"
#include "commands/commands.h"
#include "commands/output.h"
#include "checks/encoding.h"
#include "system/output.h"
#include "system/program.h"
#include "text/convert.h"
#include "text/display.h"

namespace zopdic {
namespace {

constexpr const char* kConvertHelp =
    N_("Usage: zopdic convert FILE [-o OUT] [--to-utf8] [--from-utf16]\n"
    "Convert the dictionary FILE from UTF-8 to Shift_JIS (code page 932), the encoding\n"
    "the library reads, or with --to-utf8 from Shift_JIS to UTF-8, and write it to OUT\n"
    "or to standard output. Line ends stay as they are; a byte order mark at the start\n"
    "is dropped. Every character that the other encoding cannot hold, and every other\n"
    "byte that is no character, is reported on standard error as\n"
    "  FILE:LINE:COLUMN: error: TEXT\n"
    "with COLUMN counting characters as an editor does, and then nothing is written:\n"
    "OUT is replaced only by a whole conversion. The bytes that are no character but\n"
    "that the library reads (0x80, 0xA0, 0xFD to 0xFF) convert as Windows' code page\n"
    "932 does, 0x80 to U+0080 and 0xA0, 0xFD, 0xFE, 0xFF to U+F8F0 to U+F8F3, and\n"
    "those characters back to the bytes; each gets a warning. A yen sign (U+00A5)\n"
    "converts to the byte 0x5C, which the library reads as a backslash; it gets a\n"
    "warning too. A file that begins with the byte order mark of UTF-16 is read as\n"
    "UTF-16.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT  write to the file OUT (it may be FILE itself)\n"
    "      --to-utf8     from Shift_JIS to UTF-8\n"
    "      --from-utf16  from UTF-16 (little-endian without a byte order mark)\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when the file was converted and written; 1 when it does not convert\n"
    "or cannot be read or written; 2 on a usage error.\n");

struct ConvertOptions {
  std::string output;    // the file to write; standard output when empty
  bool to_utf8 = false;  // from Shift_JIS to UTF-8 instead
  bool from_utf16 = false;  // from UTF-16, little-endian unless a byte order mark says
};

// Writes bytes to the output file, or to out. Returns the exit status.
int Write(const ConvertOptions& options, const std::string& bytes, std::FILE* out,
          std::FILE* err) {
  std::string error;
  if (!options.output.empty()) {
    if (!WriteOutputFile(options.output, bytes, error)) {
      WriteText(err, "zopdic: convert: " + options.output + ": " +
                         Say(N_("cannot write the file (%1$s)"), {error}) + "\n");
      return 1;
    }
    return 0;
  }
  if (int e = WriteOut(out, bytes)) return OutputLost(err, "convert", e);
  return 0;
}

// Converts the file at path and writes the result, or, when some character or byte does
// not convert, reports every one of them to err and writes nothing. Returns the exit
// status: 0 when it wrote, 1 when it did not.
int RunConvert(const std::string& path, const ConvertOptions& options, std::FILE* out,
               std::FILE* err) {
  std::string source, error;
  if (!ReadWholeFile(path, source, error)) {
    WriteText(err, "zopdic: convert: " + path + ": " +
                       Say(N_("cannot open the file (%1$s)"), {error}) + "\n");
    return 1;
  }
  // UTF-16 is read as the UTF-8 of its characters, which are then converted as UTF-8 is
  // (to UTF-8, that is the output).
  Utf16Order order = Utf16OrderOf(source);
  if (order == Utf16Order::kNoMark && options.from_utf16) order = Utf16Order::kLittleEndian;
  if (order != Utf16Order::kNoMark) source = Utf16ToUtf8(source, order);
  if (order != Utf16Order::kNoMark && options.to_utf8) return Write(options, source, out, err);
  Direction direction = options.to_utf8 ? Direction::kToUtf8 : Direction::kToSjis;
  Conversion c = Convert(source, direction);
  if (c.converter_missing) {
    WriteText(err, "zopdic: convert: " + Say(kNoConverter) + "\n");
    return 1;
  }
  std::string report = DescribeSnags(path, source, direction, c.snags, ProcessLanguage());
  WriteText(err, report);
  if (c.errors > 0) {
    const PluralMessage m = NP_("%1$s error; nothing was written",
                                "%1$s errors; nothing was written");
    WriteText(err, "zopdic: convert: " + path + ": " +
                       Say(TranslatePlural(ProcessLanguage(), m.one, m.many, c.errors),
                           {std::to_string(c.errors)}) +
                       "\n");
    return 1;
  }
  return Write(options, c.bytes, out, err);
}

}  // namespace

int RunConvertCommand(int argc, char** argv) {
  Args args;
  ConvertOptions options;
  int r = ParseArgs(argc, argv, args, [&](const std::string& name, bool has, auto& value) {
    if (name == "--to-utf8") {
      return Flag("convert", name, has, options.to_utf8);
    }
    if (name == "--from-utf16") {
      return Flag("convert", name, has, options.from_utf16);
    }
    if (name != "-o" && name != "--output") return NoOptions("convert", name, has, value);
    if (!value(options.output)) return Usage("convert", Say(N_("option '%1$s' needs a value"), {name}));
    if (options.output.empty()) return Usage("convert", Say(N_("the output file needs a name")));
    return 0;
  });
  if (r != 0) return r;
  if (args.help) return Print("convert", Say(kConvertHelp));
  if (args.version) return PrintVersion("convert");
  if (args.files.empty()) return Usage("convert", Say(N_("no file given")));
  if (args.files.size() > 1) return Usage("convert", Say(N_("only one file, please")));
  std::fflush(stdout);
  return RunConvert(args.files[0], options, stdout, stderr);
}

}  // namespace zopdic
