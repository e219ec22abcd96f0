/* hello.c -- the floor for a process: a dynamically linked C program printing a line. */
#include <stdio.h>

int main(void) {
  puts("hello");
  return 0;
}
