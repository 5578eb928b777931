#!/usr/bin/env bash
# Compares the ABI of each shared library of a build with its baseline, the
# abidw dump of its last release in abi/ (lib<name>.so.<SONAME>.abi.xz), as
# the README's versioning policy asks:
#   - same SONAME as a baseline: the library must be compatible with it.
#     abidiff must find no change but added functions and variables (a
#     removed or changed symbol, a changed type or class layout fails);
#   - another SONAME than every baseline of the library: its interface broke
#     and its SONAME moved with it, which the policy allows; said, and passed.
# Exits 1 naming each library that fails, 2 when something is missing.
#
#   tools/check-abi.sh [BUILD_DIR]        (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}

for tool in abidiff readelf xz; do
  if ! command -v "$tool" >/dev/null; then
    echo "$0: $tool is missing (abigail-tools, binutils, xz-utils)" >&2
    exit 2
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for name in ZELCamAnimationThumbnail ZELPlatform; do
  mapfile -t found < <(find "$build" -maxdepth 3 -type f -name "lib$name.so.*" | sort)
  if ((${#found[@]} != 1)); then
    echo "$0: expected one lib$name.so.* in $build, found ${#found[@]}: ${found[*]}" >&2
    exit 2
  fi
  library=${found[0]}
  soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  baseline=abi/$soname.abi.xz
  if [[ ! -f $baseline ]]; then
    released=$(cd abi && ls "lib$name".so.*.abi.xz 2>/dev/null | sed 's/\.abi\.xz$//' | paste -sd ' ')
    if [[ -z $released ]]; then
      echo "$0: no baseline of lib$name in abi/" >&2
      exit 2
    fi
    echo "lib$name: SONAME changed ($released -> $soname): compatible by policy"
    continue
  fi
  xz -dc "$baseline" >"$scratch/$soname.abi"
  if report=$(abidiff --no-added-syms "$scratch/$soname.abi" "$library"); then
    echo "lib$name: $soname compatible with its last release"
  else
    echo "lib$name: $soname is not compatible with its last release:"
    echo "$report" | sed 's/^/  /'
    status=1
  fi
done
exit "$status"
