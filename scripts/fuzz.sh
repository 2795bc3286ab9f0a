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
# The X3F and 3FR decoders, seeded with the synthetic files and the two
# metadata-only X3F files of the shared test data.
cmake --build "$FUZZ_BUILD" --target X3fDecoderFuzz ThreefrDecoderFuzz --parallel "$(nproc)"
mkdir -p "$FUZZ_BUILD/corpus/x3f" "$FUZZ_BUILD/corpus/3fr" "$FUZZ_BUILD/seeds/x3f"
for f in exiftool_Sigma.x3f exiftool_SigmaDP2.x3f; do
  [ -f "$ROOT/../shared/testdata/raw/partial/$f" ] && cp "$ROOT/../shared/testdata/raw/partial/$f" "$FUZZ_BUILD/seeds/x3f/"
done
"$FUZZ_BUILD/fuzz/X3fDecoderFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$FUZZ_BUILD/artifacts/" "$FUZZ_BUILD/corpus/x3f" "$ROOT/fuzz/rawengine/x3f3fr" \
  "$FUZZ_BUILD/seeds/x3f" "$ROOT/fuzz/rawengine/regressions"
"$FUZZ_BUILD/fuzz/ThreefrDecoderFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -dict="$ROOT/fuzz/rawengine/tiff.dict" -artifact_prefix="$FUZZ_BUILD/artifacts/" "$FUZZ_BUILD/corpus/3fr" \
  "$ROOT/fuzz/rawengine/x3f3fr" "$ROOT/fuzz/rawengine/regressions"
# The engine's raw file support (parse, decode, DNG properties), seeded with
# the raws of the shared test data.
cmake --build "$FUZZ_BUILD" --target RawFileSupportFuzz --parallel "$(nproc)"
mkdir -p "$FUZZ_BUILD/corpus/filesupport"
filesupport_seeds=("$ROOT/fuzz/rawengine/regressions")
[ -d "$ROOT/../shared/testdata/raw/partial" ] && filesupport_seeds+=("$ROOT/../shared/testdata/raw/partial")
"$FUZZ_BUILD/fuzz/RawFileSupportFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -dict="$ROOT/fuzz/rawengine/tiff.dict" -artifact_prefix="$FUZZ_BUILD/artifacts/" \
  "$FUZZ_BUILD/corpus/filesupport" "${filesupport_seeds[@]}"
# The Panasonic and Samsung decoders, seeded with the synthetic files of
# every coding (fuzz/rawengine/rw2srw, written by rawengine_tests with
# HD_RAW_SEED_DIR set) and the partial RW2 of the shared test data.
cmake --build "$FUZZ_BUILD" --target Rw2DecoderFuzz SrwDecoderFuzz --parallel "$(nproc)"
mkdir -p "$FUZZ_BUILD/corpus/rw2" "$FUZZ_BUILD/corpus/srw" "$FUZZ_BUILD/seeds/rw2"
[ -f "$ROOT/../shared/testdata/raw/partial/exiftool_Panasonic.rw2" ] &&
  cp "$ROOT/../shared/testdata/raw/partial/exiftool_Panasonic.rw2" "$FUZZ_BUILD/seeds/rw2/"
"$FUZZ_BUILD/fuzz/Rw2DecoderFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -dict="$ROOT/fuzz/rawengine/tiff.dict" -artifact_prefix="$FUZZ_BUILD/artifacts/" "$FUZZ_BUILD/corpus/rw2" \
  "$ROOT/fuzz/rawengine/rw2srw" "$FUZZ_BUILD/seeds/rw2" "$ROOT/fuzz/rawengine/regressions"
"$FUZZ_BUILD/fuzz/SrwDecoderFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -dict="$ROOT/fuzz/rawengine/tiff.dict" -artifact_prefix="$FUZZ_BUILD/artifacts/" "$FUZZ_BUILD/corpus/srw" \
  "$ROOT/fuzz/rawengine/rw2srw" "$ROOT/fuzz/rawengine/regressions"
# The lookup-table readers (DCP, the engine's own format, .cube, .3dl),
# seeded with the readers' test fixtures; the DCP target also gets the TIFF
# tokens.
cmake --build "$FUZZ_BUILD" --target LutDcpFuzz LutOwnFormatFuzz LutCubeFuzz Lut3dlFuzz --parallel "$(nproc)"
for lut_fuzzer in LutDcpFuzz LutOwnFormatFuzz LutCubeFuzz Lut3dlFuzz; do
  mkdir -p "$FUZZ_BUILD/corpus/$lut_fuzzer"
  lut_dict=()
  [ "$lut_fuzzer" = LutDcpFuzz ] && lut_dict=(-dict="$ROOT/fuzz/rawengine/tiff.dict")
  "$FUZZ_BUILD/fuzz/$lut_fuzzer" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
    "${lut_dict[@]}" -artifact_prefix="$FUZZ_BUILD/artifacts/" "$FUZZ_BUILD/corpus/$lut_fuzzer" \
    "$ROOT/fuzz/rawengine/lut"
done
# The host bridge's message readers (framing before and after
# authentication, the binary dictionary form, tile and run-information
# contents), seeded with the regression inputs that bridge_tests replays;
# a crash input goes to fuzz/regressions/bridge_messages/.
cmake --build "$FUZZ_BUILD" --target BridgeMessageFuzz --parallel "$(nproc)"
mkdir -p "$FUZZ_BUILD/corpus/bridge"
"$FUZZ_BUILD/fuzz/BridgeMessageFuzz" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$FUZZ_BUILD/artifacts/" "$FUZZ_BUILD/corpus/bridge" "$ROOT/fuzz/regressions/bridge_messages"
