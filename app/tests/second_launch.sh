#!/usr/bin/env bash
# Starts the real program offscreen, then starts it again with two photos
# while the first runs: the second must hand its command line over and end
# with 1123 (exit status 1123 mod 256 = 99), telling the user why, while the
# first keeps running. Then the first is killed without shutting down, and a
# third start must take over the marker it left and run normally.
set -u
exe="$1"; photo1="$2"
home="$(mktemp -d)"
first=""; third=""
cleanup() {
  [ -n "$first" ] && kill -KILL "$first" 2>/dev/null
  [ -n "$third" ] && kill -KILL "$third" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -m 700 "$home/run" "$home/tmp"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" QT_QPA_PLATFORM=offscreen
log1="$home/first.log"; log2="$home/second.log"; log3="$home/third.log"
photo2="$home/copy of the photo.jpg"
cp "$photo1" "$photo2"

fail() {
  echo "FAIL: $*"
  for f in "$log1" "$log2" "$log3"; do
    [ -f "$f" ] && { echo "----- $f"; tail -n 60 "$f"; }
  done
  exit 1
}

# Waits until the log shows the main window up (its server listens by then).
wait_up() { # pid log
  for _ in $(seq 1 600); do
    grep -q "Startup: name=MainWindow state=finished" "$2" && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The first copy starts without a photo: its start module takes what comes
# (an editing module would refuse photos until its run is finished).
"$exe" >"$log1" 2>&1 &
first=$!
wait_up "$first" "$log1" || fail "the first copy did not come up"
ls "$XDG_RUNTIME_DIR"/*.ipc >/dev/null 2>&1 || fail "the first copy wrote no endpoint file"

timeout 60 "$exe" "$photo1" "$photo2" >"$log2" 2>&1
status=$?
[ "$status" -eq $((1123 % 256)) ] || fail "second copy: exit status $status, expected $((1123 % 256))"
grep -q "Event 1123" "$log2" || fail "second copy logged no event 1123"
grep -q "is already running. Please quit it to run" "$log2" || fail "second copy did not tell the user"
grep -q "Startup: name=SplashScreen" "$log2" && fail "second copy went on starting"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
# The running copy turns the hand-over into one request for the start
# module: both photos, after the server has answered.
for i in $(seq 1 50); do
  grep -q "Start module: opened 2 of 2 photos" "$log1" && break
  sleep 0.1
done
grep -qF "Local server: open request for $photo2" "$log1" || fail "the first copy did not receive the hand-over"
grep -q "Start module: opened 2 of 2 photos" "$log1" || fail "the first copy did not open the two photos as one request"

# A crash leaves the marker behind; the next start must not be refused.
kill -KILL "$first"; wait "$first" 2>/dev/null; first=""
"$exe" "$photo1" >"$log3" 2>&1 &
third=$!
wait_up "$third" "$log3" || fail "the start after a crash did not come up"
grep -q "took over the marker" "$log3" || fail "the start after a crash did not take the marker over"
kill -TERM "$third"; wait "$third"; status=$?; third=""
[ "$status" -eq 0 ] || fail "the start after a crash ended with status $status"
echo "second_launch: second copy refused with 1123; start after a crash took over"
