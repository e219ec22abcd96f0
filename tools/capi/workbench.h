// workbench.h -- the workbench's C interface: what the WebAssembly module exports and the
// shared library libzopdic.so.1 holds, the same functions from the same source.
//
// Every function works on one process-wide state: the dictionary of zw_load and zw_make,
// and the output buffers that the last call filled (JSON, bytes, a sample's units), which
// stay valid until the next call that fills them. Call it from one thread at a time. A
// dictionary is given as size bytes at data (Shift_JIS, or UTF-8 text to convert as
// zopdic convert does where from_utf8 is not 0). Nothing here fails but as its comment
// says; where the engine would end the process (a fixed tag that cannot be prepared, text
// memory running out), it ends it, as the library does.
#ifndef ZOPDIC_CAPI_WORKBENCH_H
#define ZOPDIC_CAPI_WORKBENCH_H

#include <stddef.h>
#include <stdint.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#define ZW_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define ZW_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The last call's JSON and bytes.
ZW_EXPORT const char* zw_json(void);
ZW_EXPORT size_t zw_json_size(void);
ZW_EXPORT const char* zw_bytes(void);
ZW_EXPORT size_t zw_bytes_size(void);

// Shift_JIS text in UTF-8 as a UTF-8 terminal is shown it (U+FFFD where it does not
// convert), into the bytes; they are empty where memory for them runs out.
ZW_EXPORT void zw_decode(const char* data, size_t size);

// Loads the dictionary, seeded from the clock as the library is. Returns the load result,
// or -1 with convert's problems as JSON when the text does not convert.
ZW_EXPORT int zw_load(const char* data, size_t size, int from_utf8);

// The next maxim of the loaded dictionary (zw_make_size bytes), or null when nothing is
// loaded or it ran past the pass limit.
ZW_EXPORT const char* zw_make(void);
ZW_EXPORT int zw_make_size(void);

// A sample: the load result, -1 when the text does not convert, or -2 when start names no
// tag; the runs as JSON with trace, or else the maxims as UTF-16 units and lengths (see
// workbench.cpp).
ZW_EXPORT int zw_sample(const char* data, size_t size, int from_utf8, double count,
                        int has_seed, uint32_t seed, const char* start, int trace);
ZW_EXPORT const char16_t* zw_units(void);
ZW_EXPORT size_t zw_units_size(void);
ZW_EXPORT const uint32_t* zw_lengths(void);
ZW_EXPORT size_t zw_lengths_count(void);

// check's problems, stats' figures, a file as an editor opens it, as JSON; convert's
// output into the bytes, returning -1 when something does not convert.
ZW_EXPORT int zw_check(const char* data, size_t size, int from_utf8, const char* name);
ZW_EXPORT int zw_stats(const char* data, size_t size, int from_utf8);
ZW_EXPORT int zw_is_tag_name(const char* data, size_t size);
ZW_EXPORT int zw_convert(const char* data, size_t size, int to_utf8);
ZW_EXPORT int zw_open(const char* data, size_t size);

// With take not 0, the library's messages are kept, as its error mode 1 would write
// them, for zw_messages, and written nowhere; with 0 (the start), every call writes them
// on standard error again, the loaded dictionary's maxims too. Returns the previous
// setting.
ZW_EXPORT int zw_take_messages(int take);

// The messages that the last zw_load, zw_load_seeded, zw_make or zw_sample reported while
// they are taken: Shift_JIS lines, each ended by a line break.
ZW_EXPORT const char* zw_messages(void);
ZW_EXPORT size_t zw_messages_size(void);

// Loads the dictionary's bytes (Shift_JIS) as zw_load does, but as a seeded sample loads
// it: as if at 00:00:00.000 UTC, and the seed then replaces the engine's. Returns the
// load result.
ZW_EXPORT int zw_load_seeded(const char* data, size_t size, uint32_t seed);

// Replaces the loaded dictionary's seed, as in a new process; nothing else changes.
ZW_EXPORT void zw_reseed(uint32_t seed);

// How often a sample's maxims used each word line and each tag, as zopdic sample --usage
// counts them, as JSON, with "unused": the lines of the words that no maxim used ({} where
// the dictionary does not load or start names no tag).
// Returns the load result, -1 when the text does not convert, or -2 when start names no
// tag.
ZW_EXPORT int zw_usage(const char* data, size_t size, int from_utf8, double count,
                       int has_seed, uint32_t seed, const char* start);

// check's problems with at most shown of each kind and severity (0: as many as an editor
// lists), and for each kind with more, how many were left out, as JSON.
ZW_EXPORT int zw_check_listed(const char* data, size_t size, int from_utf8, const char* name,
                              double shown);

// The language of the messages that the calls from here on give (problems' texts, the
// editing help's details, refusals and titles): 1 Japanese, anything else English, the
// start.
ZW_EXPORT void zw_language(int language);

// message in that language: the catalogue's translation (UTF-8), or message itself where it
// has none. The text lives as long as the program.
ZW_EXPORT const char* zw_translate(const char* message);

#ifdef __cplusplus
}
#endif

#endif  // ZOPDIC_CAPI_WORKBENCH_H
