/* iconv.h -- the three calls of iconv(3) for the Windows build, whose C runtime has none.
   text/iconv_cp932.cpp gives them: code page 932 to and from UTF-8 alone, by the table
   that the build host's iconv makes, so that the workbench converts exactly as on the
   host. */
#ifndef ZOPDIC_WIN32_ICONV_H
#define ZOPDIC_WIN32_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

iconv_t iconv_open(const char* to, const char* from);
size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif /* ZOPDIC_WIN32_ICONV_H */
