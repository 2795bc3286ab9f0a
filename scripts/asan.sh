#!/usr/bin/env bash
# Builds test programs with AddressSanitizer (in build-asan) and runs them:
#   scripts/asan.sh platform_core_tests platform_document_tests
source "$(dirname "$0")/env.sh"
hd_install
ASAN_BUILD="$ROOT/build-asan"
if [ ! -f "$ASAN_BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer -O1" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address
fi
cmake --build "$ASAN_BUILD" --target "$@"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"
status=0
for test in "$@"; do
  path=$(find "$ASAN_BUILD" -name "$test" -type f -executable | head -1)
  "$path" || status=1
done
exit $status
