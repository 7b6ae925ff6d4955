#!/usr/bin/env bash
# The earnings server past one machine: three hosts made as network namespaces on this machine (a
# PostgreSQL primary, a hot standby with synchronous replication, and an application host running
# the earnings server and the players), joined by a bridge in a namespace of their own, so that no
# packet leaves the machine. A burst of uploads runs, the primary is killed, the standby is
# promoted with one operator command (pg_ctl promote), and the script prints how long uploads were
# refused and whether every upload answered 200 before the kill is on the new primary.
# Writes bench/results/failover.md; reported, never asserted. Needs root.
#   bench/failover_bench.sh
# FAILOVER_SECONDS_BEFORE (6) and FAILOVER_SECONDS_AFTER (10) set the burst; FAILOVER_PLAYERS (8).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
[ "$(id -u)" -eq 0 ] || { echo "failover_bench: run as root (network namespaces)" >&2; exit 1; }
before="${FAILOVER_SECONDS_BEFORE:-6}"
after="${FAILOVER_SECONDS_AFTER:-10}"
players="${FAILOVER_PLAYERS:-8}"
results="${FAILOVER_RESULTS:-$root/bench/results/failover.md}"
pg_bin=/usr/lib/postgresql/15/bin
server_exe="${VELMORA_EARNINGS_SERVER:-$root/build/release/server/velmora-earnings-server}"
[ -n "${VELMORA_EARNINGS_SERVER:-}" ] || timeout 1200 ./scripts/build release velmora-earnings-server >&2

umask 077
tag="vf$$"
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-failover-XXXXXX")"
chgrp postgres "$work"
chmod 0710 "$work"
# The test network: its own addresses, on a bridge inside a namespace of its own.
net=10.77.$(( $$ % 200 ))
sw="$tag-sw" db1="$tag-db1" db2="$tag-db2" app="$tag-app"
server_pid=""

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  set +e
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null
    for _ in $(seq 60); do kill -0 "$server_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$server_pid" 2>/dev/null
  fi
  for data in "$work/db1/data" "$work/db2/data"; do
    [ -f "$data/postmaster.pid" ] && kill -9 "$(head -1 "$data/postmaster.pid")" 2>/dev/null
  done
  jobs -p | xargs -r kill 2>/dev/null || true
  sleep 0.3
  for ns in "$sw" "$db1" "$db2" "$app"; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

in_ns() { local ns="$1"; shift; ip netns exec "$ns" "$@"; }
as_pg() { local ns="$1"; shift; ip netns exec "$ns" runuser -u postgres -- "$@"; }
now_ms() { date +%s%3N; }

ip netns add "$sw"
in_ns "$sw" ip link add br0 type bridge
in_ns "$sw" ip link set br0 up
n=1
for host in "$db1" "$db2" "$app"; do
  ip netns add "$host"
  ip link add "$tag-v$n" type veth peer name eth0 netns "$host"
  ip link set "$tag-v$n" netns "$sw"
  in_ns "$sw" ip link set "$tag-v$n" master br0 up
  in_ns "$host" ip addr add "$net.$n/24" dev eth0
  in_ns "$host" ip link set eth0 up
  in_ns "$host" ip link set lo up
  n=$(( n + 1 ))
done
primary="$net.1" standby="$net.2"

# Roles with passwords: the server's and the standby's.
app_password="$(openssl rand -hex 16)"
replication_password="$(openssl rand -hex 16)"
mkdir -p "$work/db1" "$work/db2"
chown postgres: "$work/db1" "$work/db2"
printf '*:*:*:replicator:%s\n' "$replication_password" >"$work/db2/pgpass"
chown postgres: "$work/db2/pgpass"
printf '*:*:earnings:earnings:%s\n' "$app_password" >"$work/app.pgpass"

as_pg "$db1" "$pg_bin/initdb" -D "$work/db1/data" -U postgres --auth-local=peer --auth-host=scram-sha-256 >/dev/null
cat >>"$work/db1/data/postgresql.conf" <<EOF
listen_addresses = '$primary'
unix_socket_directories = '$work/db1'
wal_level = replica
max_wal_senders = 4
hot_standby = on
synchronous_commit = on
EOF
cat >>"$work/db1/data/pg_hba.conf" <<EOF
host replication replicator $net.0/24 scram-sha-256
host earnings earnings $net.0/24 scram-sha-256
EOF
as_pg "$db1" "$pg_bin/pg_ctl" -D "$work/db1/data" -l "$work/db1/log" -w start >/dev/null
as_pg "$db1" "$pg_bin/psql" -X -q -h "$work/db1" -U postgres -d postgres \
  -c "CREATE ROLE replicator REPLICATION LOGIN PASSWORD '$replication_password'" \
  -c "CREATE ROLE earnings LOGIN PASSWORD '$app_password'" \
  -c "CREATE DATABASE earnings OWNER earnings"

# The standby: a copy of the primary that follows it, under the name the primary waits for.
as_pg "$db2" env PGPASSFILE="$work/db2/pgpass" "$pg_bin/pg_basebackup" -D "$work/db2/data" -R -X stream \
  -d "host=$primary user=replicator application_name=standby" >/dev/null
# Its settings are the primary's copied, the later lines winning. Once promoted it has no standby of
# its own to wait for (the primary is told to wait for it only after this copy): it takes commits
# alone until one is attached again.
cat >>"$work/db2/data/postgresql.conf" <<EOF
listen_addresses = '$standby'
unix_socket_directories = '$work/db2'
synchronous_standby_names = ''
EOF
as_pg "$db2" env PGPASSFILE="$work/db2/pgpass" "$pg_bin/pg_ctl" -D "$work/db2/data" -l "$work/db2/log" -w start >/dev/null
# From now on an acknowledged commit is on the standby's disk too.
as_pg "$db1" "$pg_bin/psql" -X -q -h "$work/db1" -U postgres -d postgres \
  -c "ALTER SYSTEM SET synchronous_standby_names = 'standby'" -c "SELECT pg_reload_conf()" >/dev/null
for _ in $(seq 100); do
  state="$(as_pg "$db1" "$pg_bin/psql" -X -tA -h "$work/db1" -U postgres -d postgres \
    -c "SELECT sync_state FROM pg_stat_replication WHERE application_name = 'standby'")"
  [ "$state" = sync ] && break
  sleep 0.1
done
[ "$state" = sync ] || { echo "failover_bench: the standby did not become synchronous" >&2; exit 1; }

# The earnings server on the application host reaches whichever of the two takes writes (started
# straight, not through a function, so that $! is its own process id).
ip netns exec "$app" env PGPASSFILE="$work/app.pgpass" "$server_exe" --listen "$net.3:8080" \
  --db "postgresql://earnings@$primary:5432,$standby:5432/earnings?target_session_attrs=read-write" \
  --mail-dir "$work/mail" --uploads-per-minute 1000000 --registrations-per-minute 1000000 \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$work/server.out" && break; sleep 0.1; done
grep -q listening "$work/server.out" || { cat "$work/server.log" >&2; echo "failover_bench: the server did not start" >&2; exit 1; }
api="http://$net.3:8080/public/api"

# Players: each registers, then uploads a growing total as fast as it is answered. Every reply is
# recorded with the moment it came.
player() {
  local i="$1" reply id token total=0 status sent_at
  reply="$(in_ns "$app" curl -s -D "$work/h$i" --max-time 5 -d "{\"game_id\":2,\"email\":\"p$i@example.com\",\"time_played\":10,\"total_cash\":0.001,\"cash_out\":0}" "$api/store?")"
  id="$(echo "$reply" | sed -n 's/^\["Successfully",\([0-9]*\)\]$/\1/p')"
  token="$(sed -n 's/^[Xx]-[Dd]evice-[Tt]oken: *\([0-9a-f]*\).*/\1/p' "$work/h$i")"
  [ -n "$id" ] || { echo "failover_bench: registration answered $reply" >&2; return 1; }
  while [ ! -f "$work/stop" ]; do
    total=$(( total + 1 ))
    sent_at="$(now_ms)"
    status="$(in_ns "$app" curl -s -o /dev/null -w '%{http_code}' --max-time 3 -H "Authorization: Bearer $token" \
      -d "{\"id\":$id,\"time_played\":$total,\"total_cash\":0.001}" "$api/update?" || true)"
    echo "$sent_at $(now_ms) $id $total $status" >>"$work/uploads-$i"
  done
}
player_pids=()
for i in $(seq "$players"); do
  player "$i" &
  player_pids+=($!)
done
sleep "$before"

# The primary's host dies: every process on it at once, the postmaster's children included.
killed_at="$(now_ms)"
ip netns pids "$db1" | xargs -r kill -9 2>/dev/null || true
# The operator's one command.
as_pg "$db2" "$pg_bin/pg_ctl" -D "$work/db2/data" -w promote >/dev/null
promoted_at="$(now_ms)"
sleep "$after"
touch "$work/stop"
wait "${player_pids[@]}" 2>/dev/null || true
sleep 1

# Each line: sent, answered (ms), account, total, status.
cat "$work"/uploads-* | sort -n -k2 >"$work/uploads"
acknowledged_before="$(awk -v t="$killed_at" '$2 < t && $5 == 200' "$work/uploads" | wc -l)"
# The first upload sent after the kill that was accepted, by when it was answered.
first_after="$(awk -v t="$killed_at" '$1 >= t && $5 == 200 && (m == "" || $2 < m) { m = $2 } END { print m }' "$work/uploads")"
refused="$(awk -v t="$killed_at" '$2 >= t && $5 != 200' "$work/uploads" | wc -l)"
# Every upload answered 200 before the kill left an audit row; they are counted on the new primary
# per account against the replies.
missing=0
while read -r id count; do
  kept="$(as_pg "$db2" "$pg_bin/psql" -X -tA -h "$work/db2" -U postgres -d earnings \
    -c "SELECT COUNT(*) FROM audit WHERE account_id = $id AND event = 'upload'")"
  # Uploads after the kill count too: the acknowledged ones before it must all be there.
  after_count="$(awk -v t="$killed_at" -v a="$id" '$2 >= t && $3 == a && $5 == 200' "$work/uploads" | wc -l)"
  [ "$kept" -ge $(( count + after_count )) ] || missing=$(( missing + count + after_count - kept ))
done < <(awk -v t="$killed_at" '$2 < t && $5 == 200 { n[$3]++ } END { for (a in n) print a, n[a] }' "$work/uploads")

outage_ms="-"
[ -n "$first_after" ] && outage_ms=$(( first_after - killed_at ))
mkdir -p "$(dirname "$results")"
{
  echo "# Failover of the earnings database"
  echo
  echo "\`bench/failover_bench.sh\`, $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg):"
  echo "three hosts as network namespaces on one machine (PostgreSQL 15 primary, hot standby with"
  echo "synchronous replication, the earnings server with $players players uploading as fast as answered),"
  echo "every process of the primary's host killed with SIGKILL after ${before} s, the standby promoted"
  echo "with \`pg_ctl promote\` right after."
  echo
  echo "| figure | value |"
  echo "|---|---|"
  echo "| uploads answered 200 before the kill | $acknowledged_before |"
  echo "| of them missing on the new primary | $missing |"
  echo "| promote command took | $(( promoted_at - killed_at )) ms |"
  echo "| from the kill to the first upload sent after it and accepted | $outage_ms ms |"
  echo "| uploads refused or unanswered in between | $refused |"
  echo
  echo "The server reaches the database by a libpq address with both hosts and"
  echo "\`target_session_attrs=read-write\`: its connections to the dead primary fail, the next ones find"
  echo "the promoted standby. The machine is shared with other sessions; the times drift with its load."
} >"$results"
cat "$results"
