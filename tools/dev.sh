#!/usr/bin/env bash
# Builds the application on a Debian bookworm machine, installing what is missing.
#   tools/dev.sh run    build (Release) and start the application
#   tools/dev.sh test   build and run every test headless, then again in the
#                       sanitizer build with the fuzz targets' short runs
#   tools/dev.sh relay  build and start a relay for development: its own PostgreSQL
#                       in build/relay-dev, the fake Cloud API (docs/relay.md)
# Repeated runs install and rebuild nothing that is already in place.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-declarative-dev qt6-svg-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtqml-workerscript qml6-module-qtquick-window
  qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qttest
  libzxing-dev libssl-dev libgl-dev woff2 python3-fonttools
  libbenchmark-dev g++-mingw-w64-x86-64 wine64 strace
  clang libclang-rt-14-dev libfuzzer-14-dev
  libpq-dev postgresql
  libxlsxwriter-dev zlib1g-dev poppler-utils
  libxml2-utils openssl
)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # Node.js may come from elsewhere than Debian; only a machine without npm gets Debian's.
  command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

install_npm_assets() {
  # npm ci only when the lock file changed since the last install.
  if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
    npm ci --ignore-scripts --no-audit --no-fund
  fi
}

# A build folder configured before the developer-build option existed gets it
# once, instead of failing on the placeholder support numbers.
ensure_developer_build() {
  if ! grep -q '^LAUNDRY_DEVELOPER_BUILD:BOOL=ON' "$1/CMakeCache.txt"; then
    cmake -S . -B "$1" -DLAUNDRY_DEVELOPER_BUILD=ON
  fi
}

build() {
  if [[ ! -f build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_DEVELOPER_BUILD=ON
  fi
  ensure_developer_build build
  cmake --build build
}

# The checked build: clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# plus the fuzz targets (their ctest tests run each briefly and replay every kept
# finding).
build_checked() {
  if [[ ! -f build-checked/build.ninja ]]; then
    # -O1: the sanitizers' usual level, and a much shorter build than -O2.
    CC=clang CXX=clang++ cmake -S . -B build-checked -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
      -DLAUNDRY_SANITIZE=ON -DLAUNDRY_FUZZ=ON -DLAUNDRY_DEVELOPER_BUILD=ON
  fi
  ensure_developer_build build-checked
  cmake --build build-checked
}

case "${1:-}" in
  run)
    install_packages; install_npm_assets; build
    exec build/src/lumara-laundry
    ;;
  test)
    install_packages; install_npm_assets; build
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
    build_checked
    (cd build-checked && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2)
    ;;
  relay)
    install_packages; install_npm_assets
    if [[ ! -f build/build.ninja ]]; then
      cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_DEVELOPER_BUILD=ON
    fi
    cmake --build build --target lumara_relay relay_fake_cloud
    exec relay/tools/relay_dev.sh build "${2:-8080}"
    ;;
  *)
    echo "usage: $0 run|test|relay" >&2; exit 2
    ;;
esac
