#!/usr/bin/env bash
# The set-up command's package step as a user without root meets it: packages that are
# there need nothing, and a missing one that nobody can install is named in one line
# with the apt-get command, and fails.
set -u
source_dir=$1
fail=0
command -v dpkg-query >/dev/null || { echo "SKIPPED: no dpkg here"; exit 77; }

# As root the test runs as nobody, who may not install; as another user, only where
# sudo would not install without a password.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(runuser -u nobody --)
  # Root of a user namespace (unshare -r, a rootless build) cannot become another user.
  if ! why=$("${as_user[@]}" true 2>&1); then
    echo "SKIPPED: root here cannot run a command as nobody: $why"
    exit 77
  fi
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  echo "SKIPPED: this user may install through sudo without a password"
  exit 77
fi

# A copy that nobody can read, wherever the checkout is.
script=$(mktemp)
trap 'rm -f "$script"' EXIT
cp "$source_dir/scripts/packages.sh" "$script" && chmod 644 "$script"

run() {  # run PACKAGE...: ensure_packages as that user, standard error into $err
  err=$(cd / && "${as_user[@]}" env -u ZOP_APT_UPDATED bash -c \
    'source "$0" && ensure_packages "$@"' "$script" "$@" \
    2>&1 >/dev/null </dev/null)
}

run bash coreutils
status=$?
[ "$status" -eq 0 ] && [ -z "$err" ] || { echo "installed packages: status $status, '$err'"; fail=1; }

run bash zop-no-such-package
status=$?
expected="missing packages; install them with: sudo apt-get update && sudo apt-get install -y zop-no-such-package"
[ "$status" -eq 1 ] && [ "$err" = "$expected" ] ||
  { echo "a missing package: status $status, '$err'"; fail=1; }
exit $fail
