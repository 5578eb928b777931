#!/usr/bin/env bash
# Runs the library's own suites (generator, widget with its preview, module)
# and the host program's default run under valgrind's memcheck, on the
# default build. Any memory error or definite leak fails, in the program or in
# a child it starts (the module suite's fresh processes, the sweeps' forked
# steps). The host program runs twice in a new thumbnail folder: first
# rendering every thumbnail, then reading them back from the folder.
#
#   cmake --preset default && cmake --build --preset default && tests/valgrind/run-memcheck.sh
#
# Nothing is left out: every case of these suites runs under memcheck in
# seconds, the threaded image-store cases being in other suites.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=$PWD/build/default
memcheck=(valgrind --tool=memcheck --quiet --error-exitcode=99 --leak-check=full
  --show-leak-kinds=definite --errors-for-leak-kinds=definite --trace-children=yes)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# As ctest runs the suites: the source tree's resources, no thumbnail folder.
export ZEL_RESOURCE_DIR=$PWD/resources
export ZEL_THUMBNAIL_CACHE_DIR=

failed=0
# check name command...: one program under memcheck, its log shown on failure.
check() {
  local name=$1 start=$SECONDS
  shift
  if "${memcheck[@]}" "$@" >"$work/$name.log" 2>&1; then
    echo "$name: no memory error, no definite leak ($((SECONDS - start)) s)"
  else
    echo "$name: FAILED (exit status $?)"
    sed 's/^/  /' "$work/$name.log"
    failed=1
  fi
}

for suite in TestZELCamAnimationThumbnailGenerator TestZELCamAnimationThumbnailSnapshot \
  ZELModuleTests ZELModuleLoadTests; do
  check "$suite" "$build/bin/$suite"
done

# The host program writes its picture into the current folder.
mkdir -p "$work/host"
cd "$work/host"
export ZEL_THUMBNAIL_CACHE_DIR=$work/host/thumbnails
for run in rendering from-the-folder; do
  check "ZELCamAnimationHost, $run" "$build/bin/ZELCamAnimationHost"
done
exit "$failed"
