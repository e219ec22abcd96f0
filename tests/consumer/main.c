/* main.c -- a program that uses an installed zop: loads a dictionary, prints a maxim. */
#include <stdio.h>

#include <zop.h>

int main(int argc, char** argv) {
  const char* maxim;
  if (argc != 2) return 2;
  ZOP_SetErrorMode(ZOP_ERRMODE_STDERR);
  if (ZOP_LoadDic(argv[1]) != ZOP_DIC_OK) return 1;
  maxim = ZOP_MakeKakugen();
  if (!maxim) return 1;
  fputs(maxim, stdout);
  return 0;
}
