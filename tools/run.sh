#!/usr/bin/env bash
# Installs what is missing, builds, and starts a program: ./tools/run.sh [CorvaneApp|Tickhaul]
# A program runs on its own per-user folder; a fresh one gets the shipped files and a new database.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-CorvaneApp}
./tools/setup-debian.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir"

binary=$(find "$build_dir" -type f -name "$program" -perm -u+x | head -n 1)
if [ -z "$binary" ]; then
    echo "$program is not built yet: its main window comes with a later part of the work." >&2
    echo "The libraries and their tests were built; run ./tools/test.sh to test them." >&2
    exit 0
fi
exec "$binary" "${@:2}"
