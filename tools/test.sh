#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs every test.
# Extra arguments go to ctest (for example -R core_tests). BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup-debian.sh
build_dir=${BUILD_DIR:-build-check}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Check -DWARNINGS_AS_ERRORS=ON
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"
