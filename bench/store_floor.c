/* store_floor.c -- store_floor FILE: the fgets loop, plus every line's text kept as a
   loader that holds a dictionary must keep it: copied into large blocks of fresh memory,
   with a 16-byte record for each line in one growing array. Shows what holding the text
   costs against the bare loop: the page faults of memory that nothing touched before. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Record { /* the size of the engine's word record */
  const char* text;
  int length;
  unsigned use;
};

int main(int argc, char** argv) {
  enum { kBlock = 8 << 20 };
  char line[500];
  long lines = 0, capacity = 0;
  struct Record* records = NULL;
  char* top = NULL;
  char* end = NULL;
  FILE* f;
  if (argc != 2 || !(f = fopen(argv[1], "r"))) return 2;
  while (fgets(line, sizeof line, f)) {
    size_t length = strlen(line);
    if ((size_t)(end - top) < length + 1) {
      if (!(top = malloc(kBlock))) return 1;
      end = top + kBlock;
    }
    memcpy(top, line, length + 1);
    if (lines == capacity) {
      capacity = capacity ? capacity * 2 : 64;
      if (!(records = realloc(records, (size_t)capacity * sizeof *records))) return 1;
    }
    records[lines].text = top;
    records[lines].length = (int)length;
    records[lines].use = 0;
    top += length + 1;
    ++lines;
  }
  fclose(f);
  printf("%ld %d\n", lines, lines ? records[0].length : 0);
  return 0;
}
