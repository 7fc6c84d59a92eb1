#!/usr/bin/env bash
# Builds sortprobe and fourmod for a 32-bit target (g++ -m32) and runs both programs' black-box
# tests, built as usual, against those builds. Needs g++-multilib on Debian/Ubuntu.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/install_missing.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo 'int main() { return 0; }' > /tmp/m32-probe-$$.cpp
g++ -m32 /tmp/m32-probe-$$.cpp -o /tmp/m32-probe-$$ 2>/dev/null || install_missing g++-multilib
rm -f /tmp/m32-probe-$$ /tmp/m32-probe-$$.cpp

echo "== sortprobe and fourmod for a 32-bit target"
cmake -S . -B build-tests-32 -DCMAKE_CXX_FLAGS=-m32 -DBUILD_TESTING=OFF -DWERROR=ON
cmake --build build-tests-32 -j"$jobs" --target sortprobe fourmod
for program in build-tests-32/interactive/sortprobe build-tests-32/congruence/fourmod; do
  # The fifth byte of an ELF header is 1 for a 32-bit program.
  [ "$(od -An -tu1 -j4 -N1 "$program" | tr -d ' ')" = 1 ] || { echo "$program is not 32-bit" >&2; exit 1; }
done

echo "== their black-box tests"
cmake -S . -B build-tests-on-32 -DBUILD_TESTING=ON -DWERROR=ON \
  -DSORTPROBE_UNDER_TEST="$PWD/build-tests-32/interactive/sortprobe" \
  -DFOURMOD_UNDER_TEST="$PWD/build-tests-32/congruence/fourmod"
cmake --build build-tests-on-32 -j"$jobs" --target sortprobe_test fourmod_test
# Not the preloading test: a 64-bit library cannot be preloaded into a 32-bit program.
ctest --test-dir build-tests-on-32 --output-on-failure -j"$jobs" -R '^(Sortprobe|Fourmod(Result|Limits|Refusal))[A-Za-z]*\.'
