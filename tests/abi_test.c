/* abi_test.c -- the public header compiles as C, and a C program links the exports. */
#include <stdio.h>
#include <string.h>

#include "zop.h"

/* Checks from C the numeric values of the header's constants and calls each export with no
   dictionary loaded. Silent mode is set first because the default mode blocks on a notice for each
   message. Each mismatch prints a line and makes the exit status 1. */
int main(void) {
  int failures = 0;
  if (ZOP_DIC_OK != 0 || ZOP_DIC_OPEN_FAILED != 1 || ZOP_DIC_BAD_HEADER != 2 ||
      ZOP_DIC_NO_MEMORY != 3 || ZOP_DIC_BAD_TAG != 4) {
    puts("load result codes differ");
    ++failures;
  }
  if (ZOP_ERRMODE_DIALOG != 0 || ZOP_ERRMODE_STDERR != 1 || ZOP_ERRMODE_SILENT != 2) {
    puts("error modes differ");
    ++failures;
  }
  if (ZOP_SetErrorMode(ZOP_ERRMODE_SILENT) != ZOP_ERRMODE_SILENT) {
    puts("ZOP_SetErrorMode");
    ++failures;
  }
  if (ZOP_MakeKakugen() != NULL) {
    puts("ZOP_MakeKakugen before a load");
    ++failures;
  }
  if (ZOP_LoadDic("/nonexistent/kakugen.dic") != ZOP_DIC_OPEN_FAILED) {
    puts("ZOP_LoadDic of a missing file");
    ++failures;
  }
  return failures ? 1 : 0;
}
