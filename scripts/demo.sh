#!/usr/bin/env bash
# The main job: builds the installer, packs samples/basic into a fresh temporary directory,
# installs it unattended (-auto -debug=1) into a throwaway machine root, shows the installed
# files, the action log, the answer file and the debug log, removes the installation with the
# uninstaller its action log names and shows that nothing of it is left, then installs again
# from that answer file and removes that installation too.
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
 "product_files": [{"alias": "readme", "file": "$here/samples/basic/readme.txt"},
                   {"alias": "guide", "file": "$here/samples/basic/guide.txt"},
                   {"alias": "settings", "file": "$here/samples/basic/settings.ini"}],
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

# The machine's drive has its folder for programs, as every Windows machine has it.
mkdir -p "$work/machine/drive_c/Program Files"
# Every folder and file of the machine's drive, but for the maker's shared cleanup log, which
# every installation updates and which outlives each product (the cleanup dialogs empty it).
drive() {
    (cd "$work/machine/drive_c" && find . -mindepth 1 | grep -v '^\./Program Files/Common Files' | sort)
}

# The uninstallation as the product's uninstall command runs it: the parent hands over to a
# child that runs from a private copy in the temporary directory and ends; the child is done
# when that copy is gone (waited for a minute at most).
uninstall() {
    run "-uninstall=C:\\Program Files\\Ostra Sample Tool\\install.log" "-uninstallApp=Ostra Sample Tool" \
        -auto -gui=0 -debug=1
    local tries=0
    while compgen -G "$work/tmp/tarnuninst_*" >/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ]; then
            echo "demo: the uninstaller's child did not end within a minute" >&2
            return 1
        fi
        sleep 0.1
    done
}

before="$(drive)"
echo "== Unattended installation"
output="$(run -auto -debug=1 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "Automatic installation was successful!" <<<"$output"

installed="$work/machine/drive_c/Program Files/Ostra Sample Tool"
echo
echo "== The installed files ($installed)"
(cd "$installed" && find . -type f | sort | xargs ls -l)
echo
echo "== The action log ($installed/install.log)"
cat "$installed/install.log"

echo
echo "== The answer file ($work/setup/config.xml)"
cat "$work/setup/config.xml"
echo
echo "== The debug log"
cat "$work/tmp/installer_debug.log"


# Removes the installation and checks that the drive is as it was before the first one.
remove() {
    echo
    echo "== The uninstallation"
    rm -f "$work/tmp/installer_debug.log"
    output="$(uninstall 2>&1)" || { echo "$output"; exit 1; }
    echo "$output"
    echo
    echo "== The uninstaller's debug log"
    cat "$work/tmp/installer_debug.log"
    echo
    echo "== What is left of the installation"
    if [ -e "$installed" ]; then
        (cd "$installed" && find . | sort)
        echo "demo: the uninstallation left the folder above" >&2
        exit 1
    fi
    echo "nothing: $installed is gone"
    if [ "$(drive)" != "$before" ]; then
        echo "demo: the machine's drive differs from before the installation:" >&2
        diff <(echo "$before") <(drive) >&2 || true
        exit 1
    fi
}
remove

echo
echo "== Again, from the answer file"
rm -f "$work/tmp/installer_debug.log"
output="$(run "-configFile=$work/setup/config.xml" 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "Automatic installation was successful!" <<<"$output"
[ -f "$installed/doc/guide.txt" ]
remove
echo
echo "demo: both installations ended with 0 and installed the sample's files; the uninstaller removed each, leaving the machine's drive as it was."
