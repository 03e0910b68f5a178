#!/usr/bin/env bash
# 32-bit Wine comes in i386 packages: set-up adds the i386 architecture to dpkg only when it is
# missing, and takes it away again when apt cannot fetch or install the packages and none of them
# stayed, so that apt is left as it was found; a machine that has them already is left alone.
# dpkg, dpkg-query and apt-get are stand-ins here that keep a machine's state in variables and
# log every call: nothing reaches the real package system.
set -euo pipefail
source "$1"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BUILD=$WORK
SUDO=()
failures=0
fail() {
  printf 'wine32_setup_test: %s: %s\n' "$CASE" "$*" >&2
  failures=$((failures + 1))
}

# The machine: its foreign architectures, whether wine32:i386 is installed, the i386 packages a
# failed install left behind, and how apt answers.
FOREIGN=
WINE32=0
LEFT_BEHIND=
UPDATE_FAILS=0
INSTALL_FAILS=0
CALLS=

# Calls that change the machine are logged (a query read through a pipe runs in a subshell).
dpkg() {
  case $1 in
    --print-foreign-architectures) [ -z "$FOREIGN" ] || printf '%s\n' "$FOREIGN" ;;
    --add-architecture)
      CALLS+="dpkg $* | "
      FOREIGN=$2
      ;;
    --remove-architecture)
      CALLS+="dpkg $* | "
      [ -z "$LEFT_BEHIND" ] || return 2
      FOREIGN=
      ;;
  esac
}

dpkg-query() {
  case $* in
    *wine32:i386*)
      [ "$WINE32" -eq 1 ] || return 1
      printf 'installed'
      ;;
    *) printf 'base-files:amd64\n%s' "$LEFT_BEHIND" ;;
  esac
}

apt-get() {
  CALLS+="apt-get $1 | "
  case $1 in
    update) [ "$UPDATE_FAILS" -eq 0 ] ;;
    install)
      if [ "$INSTALL_FAILS" -eq 1 ]; then
        return 100
      fi
      WINE32=1
      ;;
  esac
}

# Runs install_wine32 on the machine described by the arguments (NAME=VALUE) and checks its
# answer and the foreign architectures it leaves.
check() {
  local answer=$1 foreign=$2 calls=$3
  shift 3
  FOREIGN= WINE32=0 LEFT_BEHIND= UPDATE_FAILS=0 INSTALL_FAILS=0 CALLS=
  local setting
  for setting in "$@"; do
    eval "$setting"
  done
  local got=0
  install_wine32 2>/dev/null || got=$?
  [ "$got" = "$answer" ] || fail "install_wine32 answered $got, expected $answer"
  [ "$FOREIGN" = "$foreign" ] || fail "the foreign architectures are '$FOREIGN', expected '$foreign'"
  [ "$CALLS" = "$calls" ] || fail "the calls were: $CALLS"
}

CASE="wine32 installed already"
check 0 "" "" WINE32=1
CASE="i386 missing, its packages found"
check 0 i386 "dpkg --add-architecture i386 | apt-get update | apt-get install | "
CASE="i386 missing, apt cannot fetch its lists"
check 1 "" "dpkg --add-architecture i386 | apt-get update | dpkg --remove-architecture i386 | apt-get update | " \
  UPDATE_FAILS=1
CASE="i386 missing, the install fails before anything is installed"
check 1 "" "dpkg --add-architecture i386 | apt-get update | apt-get install | dpkg --remove-architecture i386 | apt-get update | " \
  INSTALL_FAILS=1
CASE="i386 missing, the install fails leaving i386 packages"
check 1 i386 "dpkg --add-architecture i386 | apt-get update | apt-get install | " INSTALL_FAILS=1 \
  "LEFT_BEHIND=libc6:i386"
CASE="i386 there already, the install fails"
check 1 i386 "apt-get update | apt-get install | " FOREIGN=i386 INSTALL_FAILS=1

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "wine32_setup_test: ok"
