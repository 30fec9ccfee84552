#!/usr/bin/env bash
# Measures hebikagi-ranking with wrk, side by side with nginx serving a saved
# copy of the same page as a static file:
#   - page views per second of index.htm (service and nginx, and their ratio);
#   - accepted distinct valid entries per second with latency percentiles;
#   - the same two on PostgreSQL with one and with two instances sharing one
#     throw-away database (tools/pg-scratch, fsync on), when it is installed.
# Usage: bench/ranking/run.sh [BUILD_DIR] (default build); needs wrk, nginx-light
# and sqlite3 (tools/install-deps.sh --tests). Everything runs on loopback in a
# temporary directory and is stopped at the end.
# Environment: DURATION (seconds per run, default 10), CONNECTIONS (default 64),
# THREADS (wrk threads, default 2), SERVER_THREADS (service workers, default 64: one per connection).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
server="$build/src/ranking_server/hebikagi-ranking"
duration="${DURATION:-10}"
connections="${CONNECTIONS:-64}"
wrk_threads="${THREADS:-2}"
server_threads="${SERVER_THREADS:-64}"
[[ -x "$server" ]] || { echo "build the service first: $server is missing" >&2; exit 1; }
for tool in wrk nginx sqlite3 curl; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps.sh --tests)" >&2; exit 1; }
done
modulus() { sed -n "s/^$1:STRING=//p" "$build/CMakeCache.txt"; }
export PASS_M1="$(modulus PassCodeModulus1)" PASS_M2="$(modulus PassCodeModulus2)" PASS_M3="$(modulus PassCodeModulus3)"
export PREFIX=/r/ RUN_ID=$$

work="$(mktemp -d /tmp/hk-bench.XXXXXX)"
server_pid="" nginx_pid=""
pg_pids=()
cleanup() {
  for pid in "${pg_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [[ -f "$work/pg/cluster" ]] && "$root/tools/pg-scratch" stop "$work/pg"
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

echo "== machine: $(nproc) cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$server" --listen 127.0.0.1:0 --db "$work/ranking.sqlite3" --prefix /r/ --entries-per-minute 0 \
  --connections-per-address 0 --max-connections 2048 --threads "$server_threads" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do grep -q "listening on port" "$work/server.log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on port \([0-9]*\),.*/\1/p' "$work/server.log")
base="http://127.0.0.1:$port/r/"

# A full page: 100 entries in each mode, with Japanese names.
fill_page() {
python3 - "$1" <<'PY'
import os, sys, urllib.request
base = sys.argv[1]
m1, m2, m3 = (int(os.environ[k]) for k in ("PASS_M1", "PASS_M2", "PASS_M3"))
names = ["たろう", "はなこ", "じろう", "さくら", "けんじ", "ゆうき", "みどり", "ひかる"]
for mode in range(4):
    for i in range(100):
        score = 5000 + i * 397 + mode * 1000
        pass_s = ((score % m1 + mode) * (score % m2 + mode)) % m3
        name = (names[i % len(names)] + str(i)).encode("cp932")
        comment = "よろしくお願いします！ 第%d回" % i
        q = "command=entry&name=%s&score=%d&pass_s=%d&comment=%s[*]" % (
            urllib.parse.quote_plus(name), score, pass_s, urllib.parse.quote_plus(comment.encode("cp932")))
        with urllib.request.urlopen("%s%d/ranking.cgi?%s" % (base, mode + 1, q)) as r:
            assert r.status == 200
PY
}
fill_page "$base"

mkdir -p "$work/www/r" "$work/nginx"
curl -sf "${base}index.htm" -o "$work/www/r/index.htm"
nginx_port=$(free_port)
cat > "$work/nginx/nginx.conf" <<NGINX
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log $work/nginx/access.log;  # the service logs every request too
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { text/html htm html; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    add_header Content-Security-Policy "default-src 'none'; style-src 'self'";
  }
}
NGINX
nginx -e "$work/nginx/error.log" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g "daemon off;" &
nginx_pid=$!
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$nginx_port/r/index.htm" -o /dev/null && break; sleep 0.1; done
page_bytes=$(stat -c %s "$work/www/r/index.htm")

rps() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }
echo "== page views: index.htm ($page_bytes bytes), $connections connections, ${duration}s each"
service_out=$(wrk -t"$wrk_threads" -c"$connections" -d"${duration}s" --latency "${base}index.htm")
nginx_out=$(wrk -t"$wrk_threads" -c"$connections" -d"${duration}s" --latency "http://127.0.0.1:$nginx_port/r/index.htm")
service_rps=$(rps <<<"$service_out")
nginx_rps=$(rps <<<"$nginx_out")
ratio=$(python3 -c "print(f'{$service_rps / $nginx_rps:.2f}')")
printf "service  %10.0f page views/s   p99 %s\n" "$service_rps" "$(awk '$1=="99%"{print $2}' <<<"$service_out")"
printf "nginx    %10.0f page views/s   p99 %s\n" "$nginx_rps" "$(awk '$1=="99%"{print $2}' <<<"$nginx_out")"
echo "ratio service/nginx: $ratio (goal at least 0.50)"

run_count=0
entries() {  # $1: label; RATE in the environment paces the connections
  local before after out non2xx seconds
  before=$(sqlite3 "$work/ranking.sqlite3" "SELECT count(*) FROM entries")
  run_count=$((run_count + 1))
  out=$(RUN_ID="$$x$run_count" CONNECTIONS="$connections" wrk -t"$wrk_threads" -c"$connections" -d"${duration}s" --latency \
        -s "$root/bench/ranking/entries.lua" "$base")
  after=$(sqlite3 "$work/ranking.sqlite3" "SELECT count(*) FROM entries")
  non2xx=$(sed -n 's/.*Non-2xx or 3xx responses: *\([0-9]*\).*/\1/p' <<<"$out")
  seconds=$(sed -n 's/.*requests in \([0-9.]*\)\(m\?s\).*/\1 \2/p' <<<"$out")
  python3 - "$1" "$((after - before))" "$seconds" "${non2xx:-0}" "$(awk '$1=="50%"{print $2}' <<<"$out")" \
    "$(awk '$1=="90%"{print $2}' <<<"$out")" "$(awk '$1=="99%"{print $2}' <<<"$out")" <<'PY'
import sys
label, stored, seconds, non2xx, p50, p90, p99 = sys.argv[1:]
value, unit = seconds.split()
secs = float(value) / (1000 if unit == "ms" else 1)
print(f"{label:<26} {int(stored) / secs:8.0f} entries/s stored ({stored} new rows, {non2xx} refused)"
      f"  latency p50 {p50}  p90 {p90}  p99 {p99}")
PY
}
echo "== entries: distinct valid entries, $connections connections, ${duration}s each (goal 2000/s, p99 under 10ms)"
RATE="" entries "as fast as they go"
RATE=2000 entries "paced to 2000/s at most"

# --- PostgreSQL: one database, one instance and then two.
if ! "$root/tools/pg-scratch" start "$work/pg" --durable >"$work/pg.uri" 2>"$work/pg.err"; then
  echo "== PostgreSQL: skipped ($(tail -n 1 "$work/pg.err"))"
  echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi
pg_uri=$(cat "$work/pg.uri")
start_instance() {  # a new instance on the PostgreSQL database; its port in $instance_port
  local log="$work/pg-instance-${#pg_pids[@]}.log"
  "$server" --listen 127.0.0.1:0 --db "$pg_uri" --prefix /r/ --entries-per-minute 0 \
    --connections-per-address 0 --max-connections 2048 --threads "$server_threads" >/dev/null 2>"$log" &
  pg_pids+=($!)
  for _ in $(seq 100); do grep -q "listening on port" "$log" && break; sleep 0.1; done
  instance_port=$(sed -n 's/.*listening on port \([0-9]*\),.*/\1/p' "$log")
  [[ -n "$instance_port" ]] || { cat "$log" >&2; exit 1; }
}
pg_rows() { psql "$pg_uri" -Atc "SELECT count(*) FROM entries"; }

# split_wrk LABEL KIND PORT...: $connections connections shared out among the
# instances, one wrk each, all at once; KIND is "page" or "entries" (RATE in
# the environment paces entries in all).
split_wrk() {
  local label="$1" kind="$2"; shift 2
  local n=$# i=0 per=$((connections / $#)) before=0 after=0 pids=() port
  [[ "$kind" == entries ]] && before=$(pg_rows)
  run_count=$((run_count + 1))
  for port in "$@"; do
    i=$((i + 1))
    if [[ "$kind" == page ]]; then
      wrk -t1 -c"$per" -d"${duration}s" --latency "http://127.0.0.1:$port/r/index.htm" >"$work/wrk.$i" &
    else
      RUN_ID="$$x${run_count}i$i" CONNECTIONS="$per" RATE="${RATE:+$((RATE / n))}" \
        wrk -t1 -c"$per" -d"${duration}s" --latency -s "$root/bench/ranking/entries.lua" \
        "http://127.0.0.1:$port/r/" >"$work/wrk.$i" &
    fi
    pids+=($!)
  done
  wait "${pids[@]}"
  [[ "$kind" == entries ]] && after=$(pg_rows)
  python3 - "$label" "$kind" "$((after - before))" "$work"/wrk.[0-9]* <<'PY'
import re, sys
label, kind, stored, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
def ms(text):
    value, unit = re.match(r"([0-9.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1, "s": 1000}[unit]
rate = secs = 0.0; refused = 0; p = {"50%": 0.0, "90%": 0.0, "99%": 0.0}
for f in files:
    out = open(f).read()
    rate += float(re.search(r"Requests/sec:\s*([0-9.]+)", out).group(1))
    value, unit = re.search(r"requests in ([0-9.]+)(m?s)", out).groups()
    secs = max(secs, float(value) / (1000 if unit == "ms" else 1))
    m = re.search(r"Non-2xx or 3xx responses:\s*(\d+)", out)
    refused += int(m.group(1)) if m else 0
    for q in p:  # the worst instance's percentile
        p[q] = max(p[q], ms(re.search(r"^\s*" + q + r"\s+(\S+)", out, re.M).group(1)))
lat = f"latency p50 {p['50%']:.2f}ms  p90 {p['90%']:.2f}ms  p99 {p['99%']:.2f}ms"
if kind == "page":
    print(f"{label:<34} {rate:8.0f} page views/s  {lat}")
else:
    print(f"{label:<34} {stored / secs:8.0f} entries/s stored ({stored} new rows, {refused} refused)  {lat}")
PY
  rm -f "$work"/wrk.[0-9]*
}

start_instance; pg_a=$instance_port
fill_page "http://127.0.0.1:$pg_a/r/"
start_instance; pg_b=$instance_port
echo "== PostgreSQL $(psql "$pg_uri" -Atc 'SHOW server_version'), fsync on; $connections connections, ${duration}s each"
echo "   (goals: entries at least 1500/s with p99 under 15ms; page views of 2 instances at least those of 1)"
split_wrk "page views, 1 instance" page "$pg_a"
split_wrk "page views, 2 instances" page "$pg_a" "$pg_b"
RATE="" split_wrk "entries, 1 instance, full speed" entries "$pg_a"
RATE=1500 split_wrk "entries, 1 instance, 1500/s" entries "$pg_a"
RATE="" split_wrk "entries, 2 instances, full speed" entries "$pg_a" "$pg_b"
RATE=1500 split_wrk "entries, 2 instances, 1500/s" entries "$pg_a" "$pg_b"
echo "== load after: $(cut -d' ' -f1-3 /proc/loadavg)"
