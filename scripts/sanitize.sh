#!/usr/bin/env bash
# Builds test programs with a sanitizer (in build-asan or build-tsan) and
# runs them:
#   scripts/sanitize.sh address platform_core_tests platform_document_tests
#   scripts/sanitize.sh thread platform_qtcore_tests
source "$(dirname "$0")/env.sh"
hd_install
kind="$1"
shift
case "$kind" in
  address) dir="$ROOT/build-asan" ;;
  thread) dir="$ROOT/build-tsan" ;;
  *) echo "usage: $0 address|thread TARGET..." >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-fsanitize=$kind -fno-omit-frame-pointer -O1" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$kind -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=$kind
fi
cmake --build "$dir" --target "$@"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"
export TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp halt_on_error=1"
status=0
for test in "$@"; do
  path=$(find "$dir" -name "$test" -type f -executable | head -1)
  "$path" || status=1
done
exit $status
