#!/usr/bin/env bash
# Starts the real program offscreen on the sample photo, waits until the main
# window is up, asks it to quit the way a session logout does, and checks
# that every start-up step started and finished, that the stops ran in
# reverse order and that the exit status is 0.
set -u
exe="$1"
home="$(mktemp -d)"; log="$home/out.log"
trap 'rm -rf "$home"' EXIT
# A copy: the program writes the photo's settings sidecar beside it.
photo="$home/$(basename "$2")"
cp "$2" "$photo"
HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen "$exe" "$photo" >"$log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  grep -q "Startup: name=MainWindow state=finished" "$log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"; status=$?
fail() { echo "FAIL: $*"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
starts=$(grep -c "^Startup: name=.* state=starting" "$log")
ends=$(grep -c "^Startup: name=.* state=finished" "$log")
[ "$starts" -eq 47 ] && [ "$ends" -eq 47 ] || fail "$starts starting and $ends finished start-up lines"
first=$(grep "^Shutdown: name=" "$log" | head -1)
last=$(grep "^Shutdown: name=" "$log" | tail -1)
[[ "$first" == "Shutdown: name=MainWindow state=starting" ]] || fail "first stop: $first"
[[ "$last" == "Shutdown: name=ProcessInit state=finished"* ]] || fail "last stop: $last"
grep -q "Shutdown: Waiting for Save to Finish." "$log" || fail "no wait for saves"
echo "smoke: 47 steps started and stopped, exit 0"
