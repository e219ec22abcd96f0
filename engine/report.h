// report.h -- ReportError and the catalogue of every message the library reports.
// Messages are Shift_JIS bytes; reporting never changes what the caller does next.
#ifndef ZOP_REPORT_H
#define ZOP_REPORT_H

#include <cstdint>

namespace zop {

// The caption of the error notice in error mode 0.
inline constexpr char kErrorCaption[] =
    "\x81\x75\x83\x50\x83\x8b\x83\x6d\x81\x76\x83\x47\x83\x89\x81\x5b";  // 「ケルノ」エラー

// A tag line holds only its kind character.
inline constexpr char kMsgNoTagName[] =
    "\x96\xbc\x91\x4f\x82\xcc\x82\xc8\x82\xa2\x83\x5e\x83\x4f\x82\xaa\x82\xa0\x82\xe8\x82\xdc"
    "\x82\xb7\x81\x42\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xf0\x92\x86\x8e\x7e\x82\xb5\x82\xdc"
    "\x82\xb7\x81\x42";  // 名前のないタグがあります。読み込みを中止します。

// A tag name holds a byte that is not a name character; the argument is the tag line.
inline constexpr char kMsgBadTagName[] =
    "%s: \x90\xb3\x82\xb5\x82\xad\x82\xc8\x82\xa2\x83\x5e\x83\x4f\x96\xbc\x82\xc5\x82\xb7\x81"
    "\x42\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xf0\x92\x86\x8e\x7e\x82\xb5\x82\xdc\x82\xb7\x81"
    "\x42";  // %s: 正しくないタグ名です。読み込みを中止します。

// No tag bears the name; the argument is the name looked up.
inline constexpr char kMsgNoSuchTag[] =
    "\x83\x5e\x83\x4f %s \x82\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x81\x42"
    "\n";  // タグ %s は存在しません。\n

// The tag has no words; the argument is the tag name.
inline constexpr char kMsgNoWord[] =
    "\x83\x5e\x83\x4f %s \x82\xc9\x82\xcd word \x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82"
    "\xb9\x82\xf1\x81\x42\n";  // タグ %s には word が存在しません。\n

// An expansion still replaced references after its last allowed pass.
inline constexpr char kMsgPassLimit[] =
    "\x93\x57\x8a\x4a\x82\xcc\x89\xf1\x90\x94\x82\xaa\x8b\x4b\x92\xe8\x92\x6c\x82\xf0\x89\x7a"
    "\x82\xa6\x82\xdc\x82\xb5\x82\xbd\x81\x42\n";  // 展開の回数が規定値を越えました。\n

// A fixed tag could not be prepared; the process ends after it.
inline constexpr char kMsgPrepareFailed[] =
    "\x8d\xec\x90\xac\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42"
    "\n";  // 作成に失敗しました。\n

// Size of the formatting buffer, terminating NUL included; longer messages are cut.
constexpr int kReportBufferSize = 1024;

// Formats the message (printf-style) into a 1024-byte buffer, cutting what does not fit,
// and delivers it as error mode says: 0 a blocking notice, 1 a line on standard error,
// anything else nothing. A terminal under a UTF-8 locale is shown the message in UTF-8,
// every other stream its bytes. Never fails.
void ReportError(int32_t mode, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace zop

#endif  // ZOP_REPORT_H
