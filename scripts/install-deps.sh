#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need.
#   scripts/install-deps.sh          build and test packages
#   scripts/install-deps.sh --bench  also the benchmark-only packages
#   scripts/install-deps.sh --fuzz   also clang and its fuzzer runtime
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache python3 pkg-config lld
  libgtest-dev libgmock-dev
  zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev
  libwxgtk3.2-dev xvfb xauth xdotool x11-apps fonts-dejavu-core
  tmux
)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(libbenchmark-dev libpugixml-dev libssl-dev tar gzip coreutils time) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
