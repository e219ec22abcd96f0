#!/usr/bin/env bash
# test.sh -- installs what the build and its tests need where it is missing, then builds
# and runs every test (the CMake workflow preset "test"). Tests that need a tool beyond
# these (nvim, pytest, chromium) skip, naming it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages g++ make cmake libgtest-dev libgmock-dev pkg-config nlohmann-json3-dev gettext
cmake --workflow --preset test
