#!/usr/bin/env bash
# The main job: builds the installer, packs samples/basic into a fresh temporary directory,
# installs it unattended (-auto -debug=1) into a throwaway machine root, shows the installed
# files, the action log, the answer file and the debug log, then installs again from that
# answer file.
#
# The installer wants administrator rights: run this as root, or as an ordinary user where user
# namespaces allow `unshare --map-root-user` (the script re-runs itself that way).
#
#   scripts/demo.sh [build-directory]      (default build/demo, a build of its own: the README's
#                                          build/dev keeps its tests)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/demo}"

# The packages first, while this is still the caller's own user (apt needs the real root).
[ -n "${OSTRA_DEMO_IN_NAMESPACE:-}" ] || "$here/scripts/install-deps.sh"

if [ "$(id -u)" != 0 ] && [ -z "${OSTRA_DEMO_IN_NAMESPACE:-}" ]; then
    if unshare --map-root-user true 2>/dev/null; then
        export OSTRA_DEMO_IN_NAMESPACE=1
        exec unshare --map-root-user "$0" "$@"
    fi
    echo "demo: the installer needs administrator rights: run as root, or where user namespaces allow" \
         "'unshare --map-root-user'." >&2
    exit 1
fi

export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target ostra-installer -- -j4 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/ostra-demo.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/machine" "$work/tmp" "$work/setup"
python3 "$here/tests/tools/ostra_pack.py" - -o "$work/setup/setup" <<JSON
{"executable": "$build/ostra-installer",
 "installer_files": [{"alias": "install.xml", "file": "$here/samples/basic/install.xml"}],
 "product_files": [{"alias": "readme", "file": "$here/samples/basic/readme.txt"}],
 "trailer": "md5sum"}
JSON
export OSTRA_HOST_ROOT="$work/machine" TMPDIR="$work/tmp" OSTRA_INSTALLER_COLOR_OUTPUT=0

run() {
    echo "\$ setup $*"
    set +e
    "$work/setup/setup" "$@"
    local code=$?
    set -e
    echo "exit code: $code"
    return $code
}

echo "== Unattended installation"
output="$(run -auto -debug=1 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "Automatic installation was successful!" <<<"$output"

installed="$work/machine/drive_c/Program Files/Ostra Sample Tool"
echo
echo "== The installed files ($installed)"
ls -l "$installed"
echo
echo "== The action log ($installed/install.log)"
cat "$installed/install.log"

echo
echo "== The answer file ($work/setup/config.xml)"
cat "$work/setup/config.xml"
echo
echo "== The debug log"
cat "$work/tmp/installer_debug.log"

echo
echo "== Again, from the answer file"
rm -f "$work/tmp/installer_debug.log"
output="$(run "-configFile=$work/setup/config.xml" 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "Automatic installation was successful!" <<<"$output"
echo
echo "demo: both runs ended with 0 and installed the sample's file. There is no uninstallation yet."
