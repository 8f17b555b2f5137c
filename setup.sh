#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need, then configures and builds.
#   bash setup.sh              release build in build/ of what `kiosk demo` needs: the kiosk and
#                              the simulator (ctest --test-dir build builds the rest before testing)
#   bash setup.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   bash setup.sh --tsan       ThreadSanitizer build of the engine and kiosk tests in build-tsan/
# Installs only the Debian packages that are missing, and refreshes the package lists at most once.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config ca-certificates git
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev nlohmann-json3-dev libqrencode-dev libssl-dev
  libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev
  libasio-dev libconcurrentqueue-dev libglm-dev libfmt-dev libcli11-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libcpp-httplib-dev
  libre2-dev libsdl2-dev libsdl2-ttf-dev libasound2-dev libfontconfig-dev fonts-wqy-microhei
  zbar-tools nginx-light curl xvfb xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

build_dir=build
build_type=Release
sanitize=OFF
tsan=OFF
targets=(--target kiosk kiosk-sim)
for arg in "$@"; do
  case "$arg" in
    --sanitize) build_dir=build-asan; build_type=Debug; sanitize=ON; targets=() ;;
    --tsan) build_dir=build-tsan; build_type=Debug; tsan=ON; targets=(--target engine_tests kiosk_tests) ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DKIOSK_SANITIZE="$sanitize" \
  -DKIOSK_TSAN="$tsan" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"
