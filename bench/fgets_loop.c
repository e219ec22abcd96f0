/* fgets_loop.c -- the floor for loading: reads a file line by line with fgets.
   Counts the lines so that the loop cannot be dropped. */
#include <stdio.h>

int main(int argc, char** argv) {
  char line[500];
  long lines = 0;
  FILE* f;
  if (argc != 2 || !(f = fopen(argv[1], "r"))) return 2;
  while (fgets(line, sizeof line, f)) ++lines;
  fclose(f);
  printf("%ld\n", lines);
  return 0;
}
