#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, runs clang-tidy and
# every test: first the normal build, then the file tests of a build without
# libacl and libattr, then the test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# The tree checks itself: every source as .clang-format lays it out, and no
# finding of the checks in .clang-tidy.
git ls-files '*.cpp' '*.h' | xargs clang-format-14 --dry-run --Werror

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build -j "$jobs"
run-clang-tidy-14 -p build -quiet -j "$jobs" "^$PWD/(src|tests|bench)/"
ctest --test-dir build --output-on-failure -j "$jobs"

# Without the ACL and attribute libraries a save must still keep both: the
# tests of saving, with only the targets they need.
cmake -S . -B build-noacl -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVAR_ACL=OFF -DLUMIVAR_BUILD_BENCH=OFF
cmake --build build-noacl -j "$jobs" --target framework_core_tests
ctest --test-dir build-noacl --output-on-failure -j "$jobs" -R '^(Save|SafeFileWriter|ReadSource)'

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLUMIVAR_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
