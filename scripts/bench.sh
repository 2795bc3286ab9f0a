#!/usr/bin/env bash
# Installs the benchmarks' reference tools, builds the benchmarks in an
# optimised tree (build-bench) and runs them all, or the ones named:
#   scripts/bench.sh [DocumentCodecBench PreviewSvcBench ...]
source "$(dirname "$0")/env.sh"
hd_install "${BENCH_PACKAGES[@]}"
BENCH_DIR="$ROOT/build-bench"
cmake -S "$ROOT" -B "$BENCH_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUSHDESK_BENCH=ON \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
names=("$@")
if ((${#names[@]} == 0)); then
  mapfile -t names < <(cd "$ROOT/bench" && ls *Bench.cpp | sed 's/\.cpp$//')
fi
cmake --build "$BENCH_DIR" --target "${names[@]}"
export QT_QPA_PLATFORM=offscreen
for b in "${names[@]}"; do
  echo "== $b"
  "$BENCH_DIR/bench/$b"
done
