#!/usr/bin/env bash
# A relay for development on this machine (tools/dev.sh relay calls it):
# PostgreSQL of its own in a folder (made on the first run, kept between runs),
# started on a loopback port and stopped at the end, the fake Cloud API, and
# lumara-relay in the foreground until Ctrl+C. The first run adds a shop and
# prints its access key; later runs print it again from the folder (development
# only: a real relay shows a key once and keeps only its hash).
#   relay_dev.sh <build folder> [relay port (8080)]
set -euo pipefail
build=$(realpath "$1")
port=${2:-8080}
state=${RELAY_DEV_DIR:-$build/relay-dev}
pg_port=$((port + 1))
cloud_port=$((port + 2))
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
relay=$build/relay/lumara-relay
secret=dev-app-secret

# PostgreSQL refuses to run as root: as root, its commands run as "nobody".
as_pg() {
  if [[ $EUID -eq 0 ]]; then runuser -u nobody -- "$@"; else "$@"; fi
}

mkdir -p "$state"
if [[ $EUID -eq 0 ]]; then chown nobody:nogroup "$state"; fi
if [[ ! -f $state/data/PG_VERSION ]]; then
  as_pg "$bin/initdb" -D "$state/data" -U relay --auth=trust -E UTF8 --locale=C >/dev/null
fi
as_pg "$bin/pg_ctl" -D "$state/data" -l "$state/postgres.log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $state" start >/dev/null
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  as_pg "$bin/pg_ctl" -D "$state/data" -m fast -w stop >/dev/null || true
}
trap cleanup EXIT
trap "exit 130" INT TERM
"$bin/createdb" -h 127.0.0.1 -p "$pg_port" -U relay relay 2>/dev/null || true

export RELAY_DATABASE="host=127.0.0.1 port=$pg_port user=relay dbname=relay"
export RELAY_LISTEN=127.0.0.1:$port
export WA_API_BASE=http://127.0.0.1:$cloud_port/v19.0
export WA_TOKEN=dev-token WA_PHONE_NUMBER_ID=100200300 WA_APP_SECRET=$secret WA_VERIFY_TOKEN=dev-verify

if [[ ! -f $state/dev-key ]]; then
  shop=$("$relay" admin add-shop "Development shop" 1000 600)
  "$relay" admin issue-key "$shop" > "$state/dev-key"
fi
echo "relay:      http://127.0.0.1:$port  (the cashier's relay address)"
echo "access key: $(cat "$state/dev-key")"
echo "database:   $RELAY_DATABASE"
"$build/relay/tests/relay_fake_cloud" "$cloud_port" "http://127.0.0.1:$port" "$secret" &
pids+=($!)
"$relay" serve &
pids+=($!)
wait "${pids[-1]}"
