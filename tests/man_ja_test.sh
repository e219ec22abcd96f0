#!/usr/bin/env bash
# The Japanese man pages as man shows them: man_ja_test.sh PAGE...
# Each page is UTF-8 and says so on its first line, which man's preconv reads, and groff
# formats it without a single warning (all of them turned on) at the terminal's usual
# width and at a narrow one. Exits with 77, which the test takes as skipped, when groff
# is missing.
set -uo pipefail
if ! command -v groff >/dev/null 2>&1; then
  echo "skipped: groff is not installed (Debian: apt-get install groff-base)"
  exit 77
fi
status=0
for page in "$@"; do
  if [ "$(head -n1 "$page")" != '.\" -*- coding: UTF-8 -*-' ]; then
    echo "$page: the first line is not the coding line"
    status=1
  fi
  iconv -f UTF-8 -t UTF-8 "$page" >/dev/null || { echo "$page: not UTF-8"; status=1; }
  for width in 78n 50n; do
    warnings=$(groff -k -man -Tutf8 -ww -z -rLL=$width "$page" 2>&1)
    if [ -n "$warnings" ]; then
      echo "$page at the line length $width:"
      echo "$warnings"
      status=1
    fi
  done
done
[ "$status" = 0 ] && echo "$# pages without warnings"
exit $status
