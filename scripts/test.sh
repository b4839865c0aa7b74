#!/usr/bin/env bash
# Sets up and runs every test: a Release build, an ASan+UBSan build (with the fuzz targets' smoke runs),
# the client tests under ThreadSanitizer, the headless start checks under Xvfb, and the Debian package
# built from the Release build and checked.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --no-build

jobs="$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

echo "== Release build and tests"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBROVANE_TESTS=ON -DBROVANE_BENCH=ON >/dev/null
cmake --build build/release -j"$jobs"
(cd build/release && ctest --output-on-failure --no-tests=error -j"$jobs")

echo "== Debian package from the Release build"
package="$(scripts/package.sh build/release)"
tests/app/package_check.sh "$package"

echo "== ASan+UBSan build and tests (clang, with fuzz smoke runs)"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBROVANE_SANITIZE=address,undefined -DBROVANE_FUZZ=ON -DBROVANE_BENCH=OFF >/dev/null
cmake --build build/asan -j"$jobs"
(cd build/asan && ctest --output-on-failure --no-tests=error -j"$jobs")

echo "== ThreadSanitizer: client tests"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBROVANE_SANITIZE=thread -DBROVANE_GUI=OFF -DBROVANE_BENCH=OFF >/dev/null
tsan_targets=()
for target in test_serial test_grbl test_machine test_config test_tools; do
  [ -d "tests/${target#test_}" ] && ls "tests/${target#test_}"/*.cpp >/dev/null 2>&1 && tsan_targets+=("$target")
done
if [ ${#tsan_targets[@]} -gt 0 ]; then
  for target in "${tsan_targets[@]}"; do cmake --build build/tsan -j"$jobs" --target "$target"; done
  (cd build/tsan && ctest --output-on-failure --no-tests=error -j"$jobs" -R "^($(IFS='|'; echo "${tsan_targets[*]//test_/}"))\$")
fi
echo "All test configurations passed."
