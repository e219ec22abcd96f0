# Helpers for the CI scripts: ensure_packages, shared with the README's set-up command.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/packages.sh"
