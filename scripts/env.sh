# Shared by run.sh and test.sh: installs what is missing, then configures and
# builds. Sourced, not run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${HUSHDESK_BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  cmake ninja-build g++ ccache git pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 liblcms2-dev libexiv2-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev libheif-dev libwebp-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-photo-dev libopencv-dnn-dev
  libzip-dev zlib1g-dev libdeflate-dev libopenjp2-7-dev
  libjxl-dev
  # The raw decoders' camera list, and clang with libFuzzer for their fuzz
  # targets.
  libpugixml-dev clang libclang-rt-14-dev
  # LibRaw reads the DNG tests' files independently.
  libraw-dev
  # Independent readers that the export-format tests open written files with.
  libopenjp2-tools libheif-examples libjxl-tools libraw-bin libimage-exiftool-perl
  xvfb xauth
  # Independent readers of the layered PSD files the document layer writes.
  imagemagick python3-psd-tools
  # tiffinfo reads back the export runner's 16-bit TIFFs in its tests.
  libtiff-tools
)
# The tools the benchmarks are set against; tests do not need them, so
# only scripts/bench.sh installs them.
# ThreadSanitizer builds (scripts/sanitize.sh) only: GCC 12 stops with an
# internal error on some files under -fsanitize=thread, and clang 14 does not
# take structured bindings into lambdas; OpenMP code links clang's own runtime.
SANITIZE_PACKAGES=(clang-16 libclang-rt-16-dev libomp-16-dev)
BENCH_PACKAGES=(libvips-tools libjpeg-turbo-progs libtiff-tools libheif-examples libopenjp2-tools gmic libjxl-tools iperf3)

hd_install() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

hd_build() {
  # ccache must hit across fresh clones in other folders: paths relative to
  # the clone, no working directory in the hash, and the sloppiness that
  # precompiled headers need.
  export CCACHE_BASEDIR="$ROOT"
  export CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
  # -O1 without debug information and with assertions on: the tests run
  # fast enough, and the build stays within CI's time on two cores.
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1 "$@"
  fi
  cmake --build "$BUILD" --parallel "$(nproc)"
}
