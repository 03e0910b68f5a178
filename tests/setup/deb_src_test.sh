#!/usr/bin/env bash
# The libjpeg-turbo source is fetched through a private apt configuration whose deb-src entries
# come from the machine's own sources, whichever way those are written. Each machine below is a
# fixture folder that apt reads instead of /etc/apt (through APT_CONFIG); apt itself must accept
# the private configuration made from it, list the expected source indexes, and still read the
# machine's own sources afterwards, also when the fetch fails. Nothing here reaches the network.
set -euo pipefail
source "$1"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
  printf 'deb_src_test: %s: %s\n' "$CASE" "$*" >&2
  failures=$((failures + 1))
}

KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

# A machine: its source list, its parts folder and its own lists and cache, all under one folder.
make_machine() {
  local dir=$WORK/$1
  mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
  : >"$dir/sources.list"
  cat >"$dir/apt.conf" <<EOF
Dir::Etc::SourceList "$dir/sources.list";
Dir::Etc::SourceParts "$dir/sources.list.d";
Dir::State::Lists "$dir/lists";
Dir::Cache "$dir/cache";
EOF
  MACHINE=$dir
}

# The source indexes apt would fetch (their URIs, sorted), or "error" with its messages.
source_index_uris() {
  local out
  if ! out=$("$@" update --print-uris 2>&1) || grep -q '^E:' <<<"$out"; then
    printf 'error: %s\n' "$out"
    return
  fi
  grep -o "^'[^']*/source/Sources[^']*'" <<<"$out" | tr -d "'" | LC_ALL=C sort || true
}

machine_fingerprint() { (cd "$MACHINE" && find sources.list sources.list.d -type f -exec sha256sum {} + | LC_ALL=C sort); }

# Runs the private set-up against the machine in $MACHINE and checks it.
#   $1: the Sources index URIs expected, one per line
#   $2: a text each private entry must carry (a signing option), or empty
check_machine() {
  local expected=$1 carried=$2 before got
  export APT_CONFIG=$MACHINE/apt.conf
  DEPS=$MACHINE/deps
  APT_PRIVATE=$DEPS/apt
  before=$(machine_fingerprint)
  if ! write_private_sources bookworm 2>"$WORK/err"; then
    fail "no private sources were made: $(cat "$WORK/err")"
    return
  fi
  got=$(source_index_uris apt_private)
  [ "$got" = "$expected" ] || fail "the private configuration gives
$got
where
$expected
was expected"
  if [ -n "$carried" ]; then
    local entries with
    entries=$(cat "$APT_PRIVATE/sources.list" "$APT_PRIVATE/sources.list.d/tarvola-src.sources" | grep -c -E '^(deb-src|Types:)' || true)
    with=$(cat "$APT_PRIVATE/sources.list" "$APT_PRIVATE/sources.list.d/tarvola-src.sources" | grep -c -F -- "$carried" || true)
    [ "$entries" -gt 0 ] && [ "$with" -eq "$entries" ] || fail "$with of $entries private entries carry $carried"
  fi
  # A fetch that fails part way (with no lists, apt-get source finds no package) leaves the
  # machine as it was.
  if (run_logged() { shift; "$@" >/dev/null 2>&1; }; fetch_libjpeg_source) >/dev/null 2>&1; then
    fail "a failing apt-get source was reported as a fetched source"
  fi
  [ "$(machine_fingerprint)" = "$before" ] || fail "the machine's sources were written"
  got=$(source_index_uris apt-get)
  [[ $got != error* ]] || fail "the machine's own configuration no longer reads: $got"
  unset APT_CONFIG
}
# The fetch step updates the private lists from the network; here it only has to get that far.
apt_private() {
  if [ "$1" = update ] && [ "$#" -eq 1 ]; then
    return 0
  fi
  command apt-get -o "Dir::Etc::SourceList=$APT_PRIVATE/sources.list" \
    -o "Dir::Etc::SourceParts=$APT_PRIVATE/sources.list.d" \
    -o "Dir::State::Lists=$APT_PRIVATE/lists" -o "Dir::Cache=$APT_PRIVATE/cache" "$@"
}

MIRROR=http://mirror.example.org/debian
SECURITY=http://security.example.org/debian-security
EXPECTED="$MIRROR/dists/bookworm-updates/main/source/Sources.xz
$MIRROR/dists/bookworm/main/source/Sources.xz
$SECURITY/dists/bookworm-security/main/source/Sources.xz"
EXPECTED=$(LC_ALL=C sort <<<"$EXPECTED")

CASE="deb822 with Signed-By, a third-party source and a disabled stanza beside"
make_machine deb822-signed
cat >"$MACHINE/sources.list.d/debian.sources" <<EOF
Types: deb
# a comment inside the stanza
URIs: $MIRROR
Suites: bookworm bookworm-updates
Components: main
Signed-By: $KEYRING

Types: deb
URIs: $SECURITY
Suites: bookworm-security
Components: main
Signed-By: $KEYRING

Types: deb
URIs: $MIRROR
Suites: trixie
Components: main
Enabled: no
Signed-By: $KEYRING
EOF
cat >"$MACHINE/sources.list.d/vendor.sources" <<EOF
Types: deb
URIs: http://vendor.example.com/repo
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg
EOF
check_machine "$EXPECTED" "Signed-By: $KEYRING"

CASE="deb822 with Signed-By holding the key itself"
make_machine deb822-embedded
{
  printf 'Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main contrib\nSigned-By:\n' "$MIRROR"
  printf ' -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD3K87ZM18gzyQZJD+w\n -----END PGP PUBLIC KEY BLOCK-----\n\n'
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-security\nComponents: main\nSigned-By: %s\n' "$SECURITY" "$KEYRING"
} >"$MACHINE/sources.list.d/debian.sources"
check_machine "$EXPECTED" "Signed-By:"
grep -q '^ mQINBGPL0BUBEADmW5Nd' "$MACHINE/deps/apt/sources.list.d/tarvola-src.sources" ||
  fail "the embedded key was not carried over"

CASE="deb822 without Signed-By"
make_machine deb822-plain
cat >"$MACHINE/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $MIRROR/
Suites: bookworm bookworm-updates
Components: main contrib

Types: deb
URIs: $SECURITY/
Suites: bookworm-security
Components: main
EOF
check_machine "$EXPECTED" ""

CASE="one-line sources.list with signed-by"
make_machine one-line-signed
cat >"$MACHINE/sources.list" <<EOF
# the machine's own comment
deb [signed-by=$KEYRING] $MIRROR bookworm main contrib
deb [ arch=amd64 signed-by=$KEYRING ] $MIRROR bookworm-updates main
deb [signed-by=$KEYRING] $SECURITY bookworm-security main
deb [signed-by=$KEYRING] $MIRROR bookworm contrib
deb [signed-by=/usr/share/keyrings/vendor.gpg] http://vendor.example.com/repo nodistro main
EOF
check_machine "$EXPECTED" "signed-by=$KEYRING"

CASE="one-line sources.list without signed-by"
make_machine one-line-plain
cat >"$MACHINE/sources.list" <<EOF
deb $MIRROR/ bookworm main
deb $MIRROR/ bookworm-updates main
deb $SECURITY/ bookworm-security main non-free-firmware
EOF
check_machine "$EXPECTED" ""

CASE="deb-src entries already configured, in both formats"
make_machine with-deb-src
cat >"$MACHINE/sources.list" <<EOF
deb [signed-by=$KEYRING] $MIRROR bookworm main
deb-src [signed-by=$KEYRING] $MIRROR bookworm main
deb [signed-by=$KEYRING] $MIRROR bookworm-updates main
EOF
cat >"$MACHINE/sources.list.d/security.sources" <<EOF
Types: deb deb-src
URIs: $SECURITY
Suites: bookworm-security
Components: main
Signed-By: $KEYRING
EOF
check_machine "$EXPECTED" "$KEYRING"

CASE="no source of the release"
make_machine other-release
cat >"$MACHINE/sources.list" <<EOF
deb $MIRROR trixie main
EOF
export APT_CONFIG=$MACHINE/apt.conf
DEPS=$MACHINE/deps
APT_PRIVATE=$DEPS/apt
if write_private_sources bookworm 2>/dev/null; then
  fail "a machine without the release's sources gave private sources"
fi
[ ! -e "$APT_PRIVATE" ] || fail "a refused configuration left $APT_PRIVATE behind"
unset APT_CONFIG

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "deb_src_test: ok"
