#!/usr/bin/env bash
# Runs a cross-compiled Windows test program under Wine, in a Wine prefix of the
# build folder. Exits 77 (the test is skipped) only when Wine itself cannot
# start on this machine; any failure of the program is a failure.
#   run_under_wine.sh <program.exe> <prefix folder>
set -uo pipefail
program=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
# No Mono or Gecko: the test needs neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Debian's wine64 package keeps its launcher off PATH.
wine=""
for candidate in wine64 wine /usr/lib/wine/wine64; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine=$(command -v "$candidate")
    break
  fi
done
if [[ -z $wine ]]; then
  echo "SKIPPED: Wine is not installed (Debian package wine64)"
  exit 77
fi

# Creates or updates the prefix; this fails only when Wine cannot run at all.
if ! boot=$("$wine" wineboot --init 2>&1); then
  echo "SKIPPED: Wine cannot start on this machine:"
  echo "$boot"
  exit 77
fi

"$wine" "$program"
status=$?
# Let the prefix's server go at once rather than linger after the test.
"$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true
exit $status
