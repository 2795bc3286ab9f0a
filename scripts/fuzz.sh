#!/usr/bin/env bash
# Builds the raw parser's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in build-fuzz-ci and runs it for SECONDS
# seconds (30 by default) on its seeds. A crash fails the run and leaves the
# input in build-fuzz-ci/artifacts/; copy it to fuzz/rawengine/regressions/.
#   scripts/fuzz.sh [SECONDS]
source "$(dirname "$0")/env.sh"
hd_install
SECONDS_PER_TARGET="${1:-30}"
FUZZ_BUILD="$ROOT/build-fuzz-ci"
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
if [ ! -f "$FUZZ_BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DHUSHDESK_FUZZ=ON -DHUSHDESK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
fi
cmake --build "$FUZZ_BUILD" --target RawParserFuzz --parallel "$(nproc)"
mkdir -p "$FUZZ_BUILD/corpus/raw" "$FUZZ_BUILD/artifacts"
seeds=("$ROOT/fuzz/rawengine/regressions")
[ -d "$ROOT/../shared/testdata/raw/partial" ] && seeds+=("$ROOT/../shared/testdata/raw/partial")
"$FUZZ_BUILD/fuzz/RawParserFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -dict="$ROOT/fuzz/rawengine/tiff.dict" -artifact_prefix="$FUZZ_BUILD/artifacts/" \
  "$FUZZ_BUILD/corpus/raw" "${seeds[@]}"
# The DNG decoder and the lossless-JPEG decoder, the same way.
cmake --build "$FUZZ_BUILD" --target DngDecoderFuzz LJpegFuzz --parallel "$(nproc)"
mkdir -p "$FUZZ_BUILD/corpus/dng" "$FUZZ_BUILD/corpus/ljpeg"
dng_seeds=("$ROOT/fuzz/rawengine/regressions")
[ -d "$ROOT/../shared/testdata/raw" ] && dng_seeds+=("$ROOT/../shared/testdata/raw")
"$FUZZ_BUILD/fuzz/DngDecoderFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -dict="$ROOT/fuzz/rawengine/tiff.dict" -artifact_prefix="$FUZZ_BUILD/artifacts/" \
  "$FUZZ_BUILD/corpus/dng" "${dng_seeds[@]}"
"$FUZZ_BUILD/fuzz/LJpegFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$FUZZ_BUILD/artifacts/" "$FUZZ_BUILD/corpus/ljpeg"
# The LibRaw-backed decoders, seeded with the partial raws and the head of
# the CRW.
cmake --build "$FUZZ_BUILD" --target LibRawFuzz --parallel "$(nproc)"
mkdir -p "$FUZZ_BUILD/corpus/libraw" "$FUZZ_BUILD/seeds/libraw"
libraw_seeds=("$ROOT/fuzz/rawengine/regressions")
[ -d "$ROOT/../shared/testdata/raw/partial" ] && libraw_seeds+=("$ROOT/../shared/testdata/raw/partial")
if [ -f "$ROOT/../shared/testdata/raw/canon_eos_d30.crw" ]; then
  head -c 65536 "$ROOT/../shared/testdata/raw/canon_eos_d30.crw" > "$FUZZ_BUILD/seeds/libraw/canon_eos_d30_head.crw"
  libraw_seeds+=("$FUZZ_BUILD/seeds/libraw")
fi
"$FUZZ_BUILD/fuzz/LibRawFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$FUZZ_BUILD/artifacts/" "$FUZZ_BUILD/corpus/libraw" "${libraw_seeds[@]}"
