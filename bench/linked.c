/* linked.c -- the floor for a program of the library: hello, linked to the installed
   libzop.so as kakugen is (found through the same RUNPATH), calling nothing of it. */
#include <stdio.h>

#include "zop.h"

int main(int argc, char** argv) {
  (void)argv;
  if (argc > 99) ZOP_SetErrorMode(ZOP_ERRMODE_STDERR); /* never: the library is only bound */
  puts("hello");
  return 0;
}
