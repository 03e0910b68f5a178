#!/usr/bin/env bash
# The deb-src entries of scripts/setup come from the machine's own sources: their mirror, and
# only the suites of the release, whatever else is configured.
set -euo pipefail
source "$1"

# A machine whose Debian sources are on a mirror of its own, with a third-party source beside.
apt-get() {
  printf '%s\n' \
    "deb http://mirror.example.org/debian/ bookworm main" \
    "deb http://mirror.example.org/debian/ bookworm-updates main" \
    "deb http://mirror.example.org/debian/ bookworm main" \
    "deb http://security.example.org/debian-security/ bookworm-security main" \
    "deb http://vendor.example.com/repo/ nodistro main" \
    "deb http://mirror.example.org/debian/ bookworm contrib" \
    "deb-src http://mirror.example.org/debian/ trixie main"
}

expected='Types: deb-src
URIs: http://mirror.example.org/debian/
Suites: bookworm bookworm-updates
Components: main

Types: deb-src
URIs: http://security.example.org/debian-security/
Suites: bookworm-security
Components: main
'
got=$(deb_src_stanzas bookworm)
if [ "$got" != "$(printf '%s' "$expected")" ]; then
  printf 'deb_src_test: stanzas differ; got:\n%s\n' "$got" >&2
  exit 1
fi
if [ -n "$(deb_src_stanzas trixie)" ]; then
  echo "deb_src_test: a release without binary sources must give no stanza" >&2
  exit 1
fi
echo "deb_src_test: ok"
