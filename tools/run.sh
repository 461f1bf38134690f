#!/usr/bin/env bash
# Installs what is missing, builds a program and what it needs at run time, and starts it:
# ./tools/run.sh [CorvaneApp|Tickhaul] [arguments for the program...]
# A program runs on its own per-user folder; a fresh one gets the shipped files and a new database.
# Only the program is built, not the tests and benchmarks (./tools/test.sh builds those).
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-CorvaneApp}
case $program in
    # CorvaneApp's Data > Download starts Tickhaul from the same build.
    CorvaneApp) targets=(CorvaneApp Tickhaul shipped_resources initial_database help_pdf) ;;
    Tickhaul) targets=(Tickhaul shipped_resources help_pdf) ;;
    *) echo "usage: $0 [CorvaneApp|Tickhaul] [arguments...]" >&2; exit 2 ;;
esac
./tools/setup-debian.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target "${targets[@]}"

binary=$(find "$build_dir" -type f -name "$program" -perm -u+x | head -n 1)
exec "$binary" "${@:2}"
