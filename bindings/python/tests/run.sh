#!/usr/bin/env bash
# Runs the package's tests with the first Python that has pytest: the default python3
# (which may be a build of its own that cannot import Debian's modules), then Debian's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
for python in python3 /usr/bin/python3; do
  if command -v "$python" >/dev/null 2>&1 && "$python" -c 'import pytest' 2>/dev/null; then
    PYTHONPATH="$here/.." PYTHONDONTWRITEBYTECODE=1 \
      exec "$python" -m pytest -q -p no:cacheprovider "$here"
  fi
done
echo "SKIPPED: no python3 with pytest here (Debian: apt-get install python3-pytest)"
exit 77
