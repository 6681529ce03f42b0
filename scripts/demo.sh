#!/usr/bin/env bash
# The main job: builds the installer and the machine tool, packs samples/basic (with the
# installer itself as its uninstaller) into a fresh temporary directory, snapshots a throwaway
# machine root, installs unattended (-auto -debug=1), shows what it installed (the files, the
# registry value, the uninstall entry, the links) and the action log, runs the uninstall command
# that the entry registered through the machine tool, and shows with the tool's diff that
# everything the installation made is gone and everything that was there before is back, but for
# what stays; then installs again from the answer file and removes that installation too.
#
# The installer wants administrator rights: run this as root, or as an ordinary user where user
# namespaces allow `unshare --map-root-user` (the script re-runs itself that way).
#
#   scripts/demo.sh [build-directory]      (default build/demo, a build of its own: the README's
#                                          build/dev keeps its tests)
#   scripts/demo.sh --gui [build-directory]  the sample's graphical wizard under Xvfb, clicked
#                                          through, its pages' shots kept (scripts/demo-gui.sh)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = --gui ]; then
    shift
    exec "$here/scripts/demo-gui.sh" "$@"
fi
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
cmake --build "$build" --target ostra-installer ostra-machine -- -j4 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/ostra-demo.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/machine" "$work/tmp" "$work/setup"
"$here/tools/ostra_pack.py" --exe "$build/ostra-installer" --xml "$here/samples/basic/install.xml" \
    --files "$here/samples/basic/product" --uninstaller "$build/ostra-installer" --trailer md5sum -o "$work/setup/setup"
export OSTRA_HOST_ROOT="$work/machine" TMPDIR="$work/tmp" OSTRA_INSTALLER_COLOR_OUTPUT=0
machine="$build/ostra-machine"

run() {
    echo "\$ setup $*"
    set +e
    "$work/setup/setup" "$@"
    local code=$?
    set -e
    echo "exit code: $code"
    return $code
}

product="Ostra Sample Tool"
installed="$work/machine/drive_c/Program Files/$product"
entry="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
links="C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\$product"

# The machine's drive has its folders for programs and the Start menu, as every Windows machine has.
mkdir -p "$work/machine/drive_c/Program Files/Common Files" "$work/machine/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
"$machine" snapshot > "$work/before.snapshot"

echo "== Unattended installation"
output="$(run -auto -debug=1 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "Automatic installation was successful!" <<<"$output"

echo
echo "== The installed files ($installed)"
(cd "$installed" && find . -type f | sort | xargs ls -l)
echo
echo "== The product's registry key"
"$machine" key "HKLM\\SOFTWARE\\$product"
echo
echo "== The uninstall entry"
"$machine" key "$entry"
echo
echo "== The links"
for link in "Read me.lnk" "Uninstall.lnk"; do
    echo "$link:"
    "$machine" link "$links\\$link" | sed 's/^/    /'
done
echo
echo "== The action log ($installed/install.log)"
cat "$installed/install.log"

echo
echo "== The answer file ($work/setup/config.xml)"
cat "$work/setup/config.xml"

# What a removal leaves by design: the maker's cleanup log and its folder (the cleanup dialogs
# empty it), the lock files of that log and of the registry, and the registry's own files, whose
# keys and values the snapshots compare one by one.
stays() {
    grep -Ev '^(added|changed): (drive_c/Program Files/Common Files/OstraGroup|locks|registry)([/	]|$)' | grep -v '^ ' || true
}

# Removes the installation with the uninstall command its entry registered, as the shell runs it,
# and checks with the snapshots that the machine is as it was but for what stays.
remove() {
    echo
    echo "== The uninstallation"
    rm -f "$work/tmp/installer_debug.log"
    local command
    command="$("$machine" value "$entry" UninstallString) -auto -gui=0 -debug=1"
    echo "\$ ostra-machine run '$command'"
    "$machine" run "$command"
    echo
    echo "== The uninstaller's debug log"
    cat "$work/tmp/installer_debug.log"
    echo
    echo "== What differs from the machine before the installation"
    "$machine" snapshot > "$work/after.snapshot"
    local differences
    differences="$("$machine" diff "$work/before.snapshot" "$work/after.snapshot" || true)"
    echo "${differences:-nothing}"
    if [ -n "$(stays <<<"$differences")" ]; then
        echo "demo: the uninstallation left more than the cleanup log and the lock files:" >&2
        stays <<<"$differences" >&2
        exit 1
    fi
}
remove

echo
echo "== Again, from the answer file"
output="$(run "-configFile=$work/setup/config.xml" 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "Automatic installation was successful!" <<<"$output"
[ -f "$installed/doc/guide.txt" ]
remove
echo
echo "demo: both installations ended with 0; the uninstall command each registered removed it, leaving the machine as it was but for the cleanup log, the lock files and the registry's own files."
