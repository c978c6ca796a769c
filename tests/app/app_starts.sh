#!/usr/bin/env bash
# Starts the real application headless on a fresh data folder, twice: it must stay
# up, print no QML or other warnings, and create the encrypted database and its key.
set -u
app="$1"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$data/runtime" QT_QPA_PLATFORM=offscreen
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
folder="$data/Lumara/LumaraLaundry"

for run in first second; do
  timeout 4 "$app" >"$data/out.txt" 2>&1
  rc=$?
  if [ "$rc" -ne 124 ]; then
    echo "$run start: the application exited with $rc"; cat "$data/out.txt"; exit 1
  fi
  if [ -s "$data/out.txt" ]; then
    echo "$run start printed:"; cat "$data/out.txt"; exit 1
  fi
  for f in laundry.db laundry.key; do
    [ -s "$folder/$f" ] || { echo "$run start: $f missing"; exit 1; }
  done
done
if head -c 16 "$folder/laundry.db" | grep -q "SQLite format 3"; then
  echo "laundry.db is a plain SQLite file"; exit 1
fi
echo "ok"
