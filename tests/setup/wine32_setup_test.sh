#!/usr/bin/env bash
# 32-bit Wine comes in i386 packages: set-up adds the i386 architecture to dpkg only when it is
# missing, and takes it away again when apt cannot fetch or install the packages and none of them
# stayed, so that apt is left as it was found; a machine that has them already is left alone.
# dpkg, dpkg-query and apt-get are stand-ins here that keep a machine's state in variables and
# log every call: nothing reaches the real package system. The 32-bit prefix's first start, which
# under qemu now and then never ends, is given a time limit and a second start.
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

# The prefix: a stand-in loader whose first HANGS starts never end, and a stand-in server.
LOADER=$WORK/loader
cat >"$LOADER" <<'END'
#!/bin/sh
n=$(($(cat "$STARTS" 2>/dev/null || echo 0) + 1))
echo "$n" >"$STARTS"
mkdir -p "$WINEPREFIX"
[ "$n" -gt "$HANGS" ] || exec sleep 60
touch "$WINEPREFIX/system.reg"
END
WINESERVER=$WORK/wineserver
cat >"$WINESERVER" <<'END'
#!/bin/sh
[ "$1" != -k ] || echo "$WINEPREFIX" >>"$KILLS"
END
chmod +x "$LOADER" "$WINESERVER"
WINEBOOT_LIMIT=1
export STARTS=$WORK/starts KILLS=$WORK/kills HANGS

# Runs init_wine_prefix with a loader that hangs the given number of times and checks its
# answer, the starts made, the servers stopped and whether the prefix is there.
check_prefix() {
  local answer=$1 starts=$2 kills=$3 made=$4 prefix=$WORK/prefix got=0
  HANGS=$5
  rm -rf "$prefix" "$STARTS" "$KILLS"
  init_wine_prefix "$prefix" win32 "$LOADER" >/dev/null 2>&1 || got=$?
  [ "$got" = "$answer" ] || fail "init_wine_prefix answered $got, expected $answer"
  [ "$(cat "$STARTS" 2>/dev/null || echo 0)" = "$starts" ] || fail "$(cat "$STARTS") starts, expected $starts"
  local stopped=0
  [ ! -f "$KILLS" ] || stopped=$(wc -l <"$KILLS")
  [ "$stopped" = "$kills" ] || fail "$stopped servers stopped, expected $kills"
  local there=0
  [ -e "$prefix" ] && there=1
  [ "$there" = "$made" ] || fail "the prefix is there: $there, expected $made"
  [ "$made" = 0 ] || [ -f "$prefix/system.reg" ] || fail "the prefix has no registry"
}

CASE="a prefix made at the first start"
check_prefix 0 1 0 1 0
CASE="a first start that never ends, then one that does"
check_prefix 0 2 1 1 1
CASE="two starts that never end"
check_prefix 1 2 2 0 2

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "wine32_setup_test: ok"
