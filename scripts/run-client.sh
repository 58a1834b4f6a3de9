#!/usr/bin/env bash
# Installs what is needed, builds the client and starts it. When the build
# points at the demo site (the default: qelto.localhost:8400) and nothing
# answers on that port yet, the demo site is started first and stopped again
# when the client exits.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++

suffix=$(sed -n 's/^QELTO_SITE_HOST_SUFFIX:STRING=//p' build/CMakeCache.txt)
port=""
if [[ "$suffix" =~ ^\.localhost:([0-9]+)$ ]]; then
  port=${BASH_REMATCH[1]}
fi

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

site_pid=""
stop_site() {
  if [ -n "$site_pid" ]; then
    kill "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
  fi
}
trap stop_site EXIT

if [ -n "$port" ] && ! answers "$port"; then
  python3 demo-site/server.py --port "$port" --log build/demo-site.log >/dev/null &
  site_pid=$!
  for _ in $(seq 50); do
    answers "$port" && break
    kill -0 "$site_pid" 2>/dev/null || { echo "run-client: the demo site did not start" >&2; exit 1; }
    sleep 0.1
  done
  echo "run-client: demo site on http://qelto.localhost:$port/ (request log: build/demo-site.log)"
fi

status=0
build/qelto-client "$@" || status=$?
exit $status
