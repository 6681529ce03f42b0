#!/usr/bin/env bash
# Makes the reference shots of the graphical wizard's pages (tests/e2e/gui/reference/): runs the
# wizard's end-to-end program of the test build on a display of its own, as its CTest entry does,
# then copies the first shot of each page of each installation variant there, named
# <variant>-<page>.png, and of each page of the uninstaller's wizard, <variant>-uninstall-<page>.png. The tests print each new shot's path beside its reference; nothing
# compares their bytes, so a person looks at both.
#
#   scripts/gui-shots.sh [build-directory]      (default build/asan, configured as scripts/test.sh does)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/asan}"
reference="$here/tests/e2e/gui/reference"

export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
cmake --build "$build" --target ostra_gui_e2e_tests ostra-installer -- -j4 >/dev/null
OSTRA_TEST_BINARY_DIR="$build" OSTRA_XVFB_SERVER_ARGS="-screen 0 1280x1024x24 -ac" OSTRA_GUI_TIMEOUT=900 \
    sh "$here/tests/gui/on-display.sh" "$build/tests/ostra_gui_e2e_tests" --gtest_filter='*Installation*:*ExitPage*'

mkdir -p "$reference"
# The scenarios whose runs give each variant's pages, the first of them a page's first shot.
declare -A copied
for pair in plain:plain-install plain-uninstall:plain-uninstall themed:themed-install themed:themed-exit; do
    variant="${pair%%:*}"
    shots="$build/gui-e2e/${pair#*:}"
    [ -f "$shots/pages.log" ] || continue
    while read -r number page; do
        [ -z "${copied[$variant-$page]:-}" ] || continue
        copied[$variant-$page]=1
        cp "$shots/$number.png" "$reference/$variant-$page.png"
        echo "$reference/$variant-$page.png  (from $shots/$number.png)"
    done <"$shots/pages.log"
done
