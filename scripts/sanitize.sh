#!/usr/bin/env bash
# Builds test programs with a sanitizer (in build-asan or build-tsan) and
# runs them:
#   scripts/sanitize.sh address platform_core_tests platform_document_tests
#   scripts/sanitize.sh thread platform_qtcore_tests
# The compiler comes from CC/CXX when set; a new thread build takes clang 16
# otherwise (GCC 12 stops with an internal error on some files under
# -fsanitize=thread). Both only count when the build directory is made.
# SANITIZE_BUILD_DIR picks another build directory, SANITIZE_GTEST_FILTER
# runs only some cases.
source "$(dirname "$0")/env.sh"
hd_install "${SANITIZE_PACKAGES[@]}"
kind="$1"
shift
case "$kind" in
  address) dir="$ROOT/build-asan" ;;
  thread) dir="$ROOT/build-tsan" ;;
  *) echo "usage: $0 address|thread TARGET..." >&2; exit 2 ;;
esac
dir="${SANITIZE_BUILD_DIR:-$dir}"
if [ "$kind" = thread ] && [ -z "${CC:-}${CXX:-}" ]; then
  CC=clang-16
  CXX=clang++-16
fi
compilers=()
[ -n "${CC:-}" ] && compilers+=(-DCMAKE_C_COMPILER="$CC")
[ -n "${CXX:-}" ] && compilers+=(-DCMAKE_CXX_COMPILER="$CXX")
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${compilers[@]}" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CXX_FLAGS="-fsanitize=$kind -fno-omit-frame-pointer -O1" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$kind -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=$kind
fi
cmake --build "$dir" -j "${SANITIZE_JOBS:-2}" --target "$@"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"
export TSAN_OPTIONS="suppressions=$ROOT/scripts/tsan.supp halt_on_error=1"
status=0
for test in "$@"; do
  path=$(find "$dir" -name "$test" -type f -executable | head -1)
  if [ -n "${SANITIZE_GTEST_FILTER:-}" ]; then
    "$path" --gtest_filter="$SANITIZE_GTEST_FILTER" || status=1
  else
    "$path" || status=1
  fi
done
exit $status
