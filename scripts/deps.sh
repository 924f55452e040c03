#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and CI need, and only those
# that are missing. Prints nothing when everything is already there.
# Called by play.sh, test.sh and .ci/run: the package list lives here only.
set -euo pipefail

packages=(
  cmake ninja-build g++                      # the build
  nlohmann-json3-dev libtinyxml2-dev libpng-dev  # the engine core
  libgtest-dev libgmock-dev                  # tests
  libbenchmark-dev libtweeny-dev             # benchmarks
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libx11-dev  # drawing, windows, sound
  libfontconfig-dev fonts-dejavu-core fonts-bebas-neue fonts-liberation2  # the faces labels name, found by family
  clang libclang-rt-14-dev                   # fuzz targets (libFuzzer)
  xvfb xauth xdotool                         # the window test (xvfb-run needs xauth)
)

command -v dpkg-query >/dev/null 2>&1 || exit 0   # not a Debian machine: CMake says what is missing

# One dpkg-query for the whole list keeps this well under a second.
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null | awk '$2 ~ /^ii/ {print $1}' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo)
else
  echo "deps: cannot install (not root, no sudo); please install: ${missing[*]}" >&2
  exit 1
fi

echo "deps: installing ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${run[@]}" apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
       "${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "deps: apt-get failed; please install: ${missing[*]}" >&2
  exit 1
fi
