#!/usr/bin/env bash
# Builds and runs the whole suite twice, in build folders of its own (build-tests and
# build-tests-sanitize): plainly with warnings as errors, then under AddressSanitizer and
# UndefinedBehaviorSanitizer. CXXFLAGS, if set, apply to both. Any failure stops it with a
# non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/install_missing.sh
jobs=$(nproc 2>/dev/null || echo 2)

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v make >/dev/null || missing+=(make)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
command -v python3 >/dev/null || missing+=(python3)  # the testing tool and its tests
install_missing "${missing[@]}"

echo "== plain build, warnings as errors"
cmake -S . -B build-tests -DBUILD_TESTING=ON -DWERROR=ON
cmake --build build-tests -j"$jobs"
ctest --test-dir build-tests --output-on-failure -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-tests-sanitize -DBUILD_TESTING=ON -DWERROR=ON -DSANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-tests-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-tests-sanitize --output-on-failure -j"$jobs"
