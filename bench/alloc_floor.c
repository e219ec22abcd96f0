/* alloc_floor.c -- alloc_floor FILE BLOCKS: the fgets loop plus the heap blocks that the
   dictionary's records need for each line: 1 is a word record, 2 adds its text block
   (capacity 40 + 30k). Shows what the allocations alone cost against the bare loop. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Record { /* the size of the engine's word record */
  char* text;
  int capacity, length;
  size_t reserved;
  struct Record* next;
  int use_count;
  unsigned long long expansion;
};

int main(int argc, char** argv) {
  char line[500];
  long lines = 0;
  struct Record* head = NULL;
  FILE* f;
  int blocks = argc == 3 ? atoi(argv[2]) : 0;
  if (argc != 3 || !(f = fopen(argv[1], "r"))) return 2;
  while (fgets(line, sizeof line, f)) {
    size_t length = strlen(line);
    if (blocks >= 1) {
      struct Record* r = malloc(sizeof *r);
      if (!r) return 1;
      r->next = head;
      head = r;
      if (blocks >= 2) {
        int capacity = 40;
        while (capacity < (int)length + 1) capacity += 30;
        if (!(r->text = malloc((size_t)capacity))) return 1;
        memcpy(r->text, line, length + 1);
      }
    }
    ++lines;
  }
  fclose(f);
  printf("%ld %d\n", lines, head != NULL);
  return 0;
}
