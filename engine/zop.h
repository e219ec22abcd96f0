/* zop.h -- public interface of the zop maxim engine.
 * Load a Shift_JIS dictionary of tags and words, then make random maxims from it.
 * Plain C; every text the library takes or gives is a NUL-terminated Shift_JIS byte string. */
#ifndef ZOP_H
#define ZOP_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(ZOP_BUILDING)
#    define ZOP_API __declspec(dllexport)
#  else
#    define ZOP_API __declspec(dllimport)
#  endif
#else
#  define ZOP_API __attribute__((visibility("default")))
#endif

/* Load results of ZOP_LoadDic. */
#define ZOP_DIC_OK          0 /* the whole file was read */
#define ZOP_DIC_OPEN_FAILED 1 /* the file cannot be opened for reading */
#define ZOP_DIC_BAD_HEADER  2 /* the first line does not begin with "#ZopDic 1.00" */
#define ZOP_DIC_NO_MEMORY   3 /* a tag or word record cannot be allocated */
#define ZOP_DIC_BAD_TAG     4 /* a tag line has no name or an invalid name */

/* Error modes of ZOP_SetErrorMode. */
#define ZOP_ERRMODE_DIALOG 0 /* a blocking notice for each message (the default) */
#define ZOP_ERRMODE_STDERR 1 /* one line on standard error for each message */
#define ZOP_ERRMODE_SILENT 2 /* no messages */

#ifdef __cplusplus
#  define ZOP_NOEXCEPT noexcept
extern "C" {
#else
#  define ZOP_NOEXCEPT
#endif

/* Sets the error mode if 0 <= mode <= 2, otherwise changes nothing.
 * Returns the mode in force after the call, so passing -1 reads it. */
ZOP_API int32_t ZOP_SetErrorMode(int32_t mode) ZOP_NOEXCEPT;

/* Loads the dictionary at path (never null), replacing the loaded one once the header
 * checks out. Returns a ZOP_DIC_* result; only ZOP_DIC_OK leaves a dictionary loaded.
 * Ends the process with status 1 when memory for text runs out or a fixed tag cannot
 * be prepared. */
ZOP_API int32_t ZOP_LoadDic(const char* path) ZOP_NOEXCEPT;

/* Makes the next maxim from the loaded dictionary. The text belongs to the library and
 * stays valid until the next call that finds a dictionary loaded. Returns null when no
 * dictionary is loaded or the expansion ran past its pass limit. */
ZOP_API const char* ZOP_MakeKakugen(void) ZOP_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* ZOP_H */
