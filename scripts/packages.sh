# packages.sh -- ensure_packages: installs the Debian packages that are missing, as root
# through apt-get and otherwise through sudo. Sourced by the set-up and CI scripts.

# Installs each named Debian package that dpkg does not list as installed, after one
# apt-get update. Where nothing can install them (no apt-get, or neither root nor sudo),
# prints one line naming the command to run and returns 1. On a system without dpkg it
# installs nothing and returns 0: the build then says itself what it lacks.
ensure_packages() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
      as_root=(sudo)
    else
      as_root=(none)
    fi
  fi
  if [ "${as_root[0]:-}" = none ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "missing packages; install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  # A fresh machine often runs its own updates first: wait for their lock.
  local wait=(-o DPkg::Lock::Timeout=600)
  if [ -z "${ZOP_APT_UPDATED:-}" ]; then
    "${as_root[@]}" apt-get "${wait[@]}" update -qq || return 1
    export ZOP_APT_UPDATED=1
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${wait[@]}" install -y -qq "${missing[@]}" </dev/null
}
