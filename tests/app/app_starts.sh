#!/usr/bin/env bash
# Starts the real application headless twice on a prepared data folder: it must
# stay up, print no QML or other warnings, send a third start made beside the
# second back at once (it shows the running window), convert the plain database it finds
# into an encrypted one with its key, and never leave the loopback.
#   app_starts.sh <lumara-laundry> <plain_shop>
#
# The application takes no options and no environment settings; its relay address
# lives in the database's settings table only. A fresh folder would use the default
# relay host, and the first tick (the about content is fetched even before setup)
# would look that name up. So the folder gets a plain version-10 database whose
# relay_url is http://127.0.0.1:9, a closed loopback port: an IP literal that Qt
# never resolves. Without an access key no message flush or release check goes
# out; the about fetch is refused at once by the loopback.
#
# Where strace can trace, every network call is recorded and the check fails on
# any DNS query (port 53, the nscd or systemd-resolved sockets) or any address
# other than the loopback, and requires the about fetch to 127.0.0.1:9, so a trace
# that saw nothing cannot pass.
set -u
app="$1"
plain_shop="$2"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# No proxy from the caller's environment: a proxy host would be looked up too.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$data/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
folder="$data/Lumara/LumaraLaundry"
mkdir -p "$folder"
"$plain_shop" "$folder/laundry.db" "http://127.0.0.1:9" || { echo "could not prepare the data folder"; exit 1; }

tracer=()
if command -v strace >/dev/null 2>&1 && strace -f -o /dev/null true >/dev/null 2>&1; then
  # Only network calls stop the process (seccomp filter), so start-up keeps its pace.
  seccomp=()
  strace -f --seccomp-bpf -o /dev/null true >/dev/null 2>&1 && seccomp=(--seccomp-bpf)
  tracer=(strace -f "${seccomp[@]}" -qq -e trace=network -o "$data/net.txt")
fi

relayed=no
for run in first second; do
  rm -f "$data/net.txt"
  if [ "$run" = second ]; then
    # A start beside the running copy asks it to show its window and ends at once.
    ( sleep 3; timeout 8 "$app" >"$data/beside.txt" 2>&1; echo $? >"$data/beside.rc" ) &
    beside=$!
  fi
  # Long enough for the first tick after the first frame on a loaded machine.
  # --foreground: at the end only the application gets SIGTERM; the group-wide
  # SIGTERM and SIGCONT of the default mode race strace's handling of the exiting
  # threads ("ptrace(PTRACE_LISTEN...): Input/output error").
  "${tracer[@]}" timeout --foreground 8 "$app" >"$data/out.txt" 2>&1
  rc=$?
  if [ "$run" = second ]; then
    # The running copy raised its window, which the headless platform says it cannot do.
    grep -qx 'This plugin does not support raise()' "$data/out.txt" || {
      echo "the running copy was not asked to show its window"; cat "$data/out.txt"; exit 1; }
    grep -vx 'This plugin does not support raise()' "$data/out.txt" >"$data/rest.txt"
    mv "$data/rest.txt" "$data/out.txt"
    wait "$beside"
    if [ "$(cat "$data/beside.rc")" != 0 ]; then
      echo "a start beside the running copy exited with $(cat "$data/beside.rc")"; cat "$data/beside.txt"; exit 1
    fi
    if [ -s "$data/beside.txt" ]; then
      echo "a start beside the running copy printed:"; cat "$data/beside.txt"; exit 1
    fi
  fi
  if [ "$rc" -ne 124 ]; then
    echo "$run start: the application exited with $rc"; cat "$data/out.txt"; exit 1
  fi
  if [ -s "$data/out.txt" ]; then
    echo "$run start printed:"; cat "$data/out.txt"; exit 1
  fi
  for f in laundry.db laundry.key; do
    [ -s "$folder/$f" ] || { echo "$run start: $f missing"; exit 1; }
  done
  if [ ${#tracer[@]} -gt 0 ]; then
    if grep -E 'htons\(53\)|nscd/socket|systemd/resolve|io\.systemd\.Resolve' "$data/net.txt"; then
      echo "$run start: a DNS query"; exit 1
    fi
    if grep -E 'sin6?_addr=' "$data/net.txt" | grep -vE 'inet_addr\("127\.0\.0\.1"\)|inet_pton\(AF_INET6, "::1"'; then
      echo "$run start: a network call beyond the loopback"; exit 1
    fi
    grep -q 'connect(.*sin_port=htons(9), sin_addr=inet_addr("127.0.0.1")' "$data/net.txt" && relayed=yes
  fi
done
if head -c 16 "$folder/laundry.db" | grep -q "SQLite format 3"; then
  echo "laundry.db is a plain SQLite file"; exit 1
fi
if [ ${#tracer[@]} -eq 0 ]; then
  echo "ok (network calls not traced: strace is missing or may not trace here)"
  exit 0
fi
[ "$relayed" = yes ] || { echo "the about fetch never reached 127.0.0.1:9"; exit 1; }
echo "ok"
