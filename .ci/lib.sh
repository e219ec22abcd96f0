# Helpers for the CI scripts: ensure_packages, shared with the README's set-up command, and npm_ci.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/packages.sh"

# npm ci in the folder $1, unless its node_modules came from an npm ci of these scripts
# with the same package.json and lockfile (the stages share the VS Code extension's).
npm_ci() {
  local stamp=$1/node_modules/.ci-installed
  if [ -f "$stamp" ] && cat "$1/package.json" "$1/package-lock.json" | cmp -s - "$stamp"; then
    return 0
  fi
  (cd "$1" && npm ci --no-audit --no-fund)
  cat "$1/package.json" "$1/package-lock.json" >"$stamp"
}
