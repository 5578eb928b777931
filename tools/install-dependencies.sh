#!/usr/bin/env bash
# Installs the Debian packages that building and testing the project need,
# and only those that are missing: with everything present it does nothing.
# It installs as root, or through sudo; without either it prints what to
# install and fails.
#
#   tools/install-dependencies.sh && cmake --preset default && ...
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config # the build
  libgtest-dev libgmock-dev        # the tests
  libbenchmark-dev                 # the benchmarks
  libpng-dev zlib1g-dev            # images
  libdeflate-dev                   # fast checksums and inflating of the cache files
  libisal-dev                      # fast deflating of the cache files (igzip)
  libfreetype-dev fonts-dejavu-core # labels drawn by the widget toolkit
  libfontconfig1-dev               # faces for the characters DejaVu lacks
  fonts-wqy-microhei               # one such face, with Chinese characters
  libcli11-dev                     # the host program's options
  libtinygltf-dev nlohmann-json3-dev # glTF scenes (tinygltf's header and its JSON reader)
  libturbojpeg0-dev                # JPEG textures (libjpeg-turbo)
  nettle-dev                       # SHA-256 of the scenes, for their thumbnails' keys
  clang libclang-rt-14-dev         # the fuzz targets (clang 14, libFuzzer), the installed-headers check
  dpkg-dev lintian                 # the Debian packages: their dependencies, and their check
  abigail-tools xz-utils           # the ABI check against the last release (abidiff, abi/*.xz)
  valgrind                         # the memcheck stage of CI
  libsdl2-dev                      # the host program's window
  xvfb xauth xdotool               # the window tests: a display and a person's pointer and keys
  openbox wmctrl x11-utils         # the window tests: a window manager, its close, the frame's place
)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "$0: this is no Debian system; make sure these packages (or their like) are installed:" >&2
  echo "  ${packages[*]}" >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "$0: these packages are missing, and installing them needs root:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
