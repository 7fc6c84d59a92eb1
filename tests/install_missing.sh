# Sourced by the test and CI scripts. install_missing PACKAGE...: installs the named Debian
# packages with apt-get when run as root on a machine that has it; otherwise names them and stops.
install_missing() {
  [ $# -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "installing: $*"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "$@"
  else
    echo "missing: $* (Debian/Ubuntu packages; install them, for example with sudo apt-get install $*)" >&2
    exit 1
  fi
}
