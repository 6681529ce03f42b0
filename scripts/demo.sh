#!/usr/bin/env bash
# The main job: builds the installer and the machine tool as a maker ships them (a Release
# build, without debug information), packs samples/basic (with the installer itself as its
# uninstaller) into a fresh temporary directory and shows the setup's size, snapshots a throwaway
# machine root, installs unattended (-auto -debug=1), shows what it installed (the files, the
# registry value, the uninstall entry, the links) and the action log, runs the uninstall command
# that the entry registered through the machine tool, with the uninstallation's own lines of what
# it removed, and shows with the tool's diff that everything the installation made is gone and
# everything that was there before is back, but for what stays; then installs again from the
# answer file and removes that installation too. Each step's line carries the time since the
# start.
#
# The installer wants administrator rights: run this as root, or as an ordinary user where user
# namespaces allow `unshare --map-root-user` (the script re-runs itself that way).
#
#   scripts/demo.sh [--keep] [build-directory]  (default build/demo, a build of its own: the
#                                          README's build/dev keeps its tests); --keep leaves
#                                          the work folder (machine root, setup, snapshots,
#                                          logs) and prints its path
#   scripts/demo.sh --gui [build-directory]  the sample's graphical wizard under Xvfb, clicked
#                                          through, its pages' shots kept (scripts/demo-gui.sh)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = --gui ]; then
    shift
    exec "$here/scripts/demo-gui.sh" "$@"
fi
keep=
if [ "${1:-}" = --keep ]; then
    keep=1
    shift
fi
build="${1:-$here/build/demo}"
started=${OSTRA_DEMO_STARTED:-$(date +%s)}
export OSTRA_DEMO_STARTED=$started

# A step's heading, with the minutes and seconds since the start.
step() {
    local t=$(($(date +%s) - started))
    printf '\n== [%d:%02d] %s\n' $((t / 60)) $((t % 60)) "$*"
}

# The packages first, while this is still the caller's own user (apt needs the real root).
if [ -z "${OSTRA_DEMO_IN_NAMESPACE:-}" ]; then
    step "Packages (scripts/install-deps.sh)"
    "$here/scripts/install-deps.sh"
fi

if [ "$(id -u)" != 0 ] && [ -z "${OSTRA_DEMO_IN_NAMESPACE:-}" ]; then
    if unshare --map-root-user true 2>/dev/null; then
        export OSTRA_DEMO_IN_NAMESPACE=1
        exec unshare --map-root-user "$0" ${keep:+--keep} "$@"
    fi
    echo "demo: the installer needs administrator rights: run as root, or where user namespaces allow" \
         "'unshare --map-root-user'." >&2
    exit 1
fi

export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
step "Build of ostra-installer and ostra-machine in $build (Release, as a maker ships them)"
# Configured every time, so that a folder an earlier version of this script made with another
# build type becomes the Release build.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTRA_BUILD_TESTS=OFF >/dev/null
# Ninja's own status line for each step it finishes ([done/all, seconds] and what), one a line,
# and the compiler's messages.
set +e
NINJA_STATUS="[%f/%t, %es] " cmake --build "$build" --target ostra-installer ostra-machine -- -j4 2>&1 |
    grep --line-buffered -vE '^ninja: (no work to do|Entering directory)'
built=${PIPESTATUS[0]}
set -e
[ "$built" = 0 ] || { echo "demo: the build failed" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ostra-demo.XXXXXX")"
if [ -n "$keep" ]; then
    trap 'echo; echo "demo: the work folder stays: $work"' EXIT
else
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/machine" "$work/tmp" "$work/setup"
step "Packing samples/basic into $work/setup/setup"
echo "\$ tools/ostra_pack.py --exe $build/ostra-installer --xml samples/basic/install.xml" \
     "--files samples/basic/product --uninstaller $build/ostra-installer --trailer md5sum -o setup"
"$here/tools/ostra_pack.py" --exe "$build/ostra-installer" --xml "$here/samples/basic/install.xml" \
    --files "$here/samples/basic/product" --uninstaller "$build/ostra-installer" --trailer md5sum -o "$work/setup/setup" \
    --layout "$work/layout.json"
ls -l "$work/setup/setup"
# What the setup weighs: the installer's image, then each packed file as it is stored.
python3 - "$work/setup/setup" "$build/ostra-installer" "$work/layout.json" <<'PY'
import json, os, sys
setup, installer, layout = sys.argv[1:]
mb = lambda n: f"{n / 1e6:.2f} MB" if n >= 100000 else f"{n} bytes"
print(f"setup: {mb(os.path.getsize(setup))}, of which")
print(f"  {mb(os.path.getsize(installer)):>12}  the installer (ostra-installer)")
overlay = json.load(open(layout))["overlay"]
for blob in ("installer_blob", "product_blob"):
    for entry in overlay[blob]["entries"]:
        what = " (the uninstaller: the installer again, compressed)" if entry["alias"] == "uninstall.exe" else ""
        print(f"  {mb(entry['stored_size']):>12}  {entry['alias']}, {entry['uncompressed_size']} bytes unpacked{what}")
# A few small files and the installer twice: more than this is a build that carries what a
# setup has no use for (debug information, a second copy of a library).
if os.path.getsize(setup) > 5_000_000:
    sys.exit(f"demo: the setup weighs more than 5 MB: is {installer} a Release build?")
PY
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

# A registry key's lines as a user reads them: the key, then each value as NAME (TYPE) = DATA,
# with single backslashes and without the string's terminating zero.
readable() {
    python3 -c '
import sys
for line in sys.stdin:
    fields = line.rstrip("\n").split("\t")
    unescape = lambda t: t.encode("latin-1", "backslashreplace").decode("unicode_escape")
    if len(fields) == 2:
        print(unescape(fields[0]))
    elif len(fields) == 4:
        name = fields[0].split(" @", 1)[1]
        data = unescape(fields[3])
        if fields[2] in ("REG_SZ", "REG_EXPAND_SZ"):
            data = data[:-1] if data.endswith("\0") else data
        print(f"    {name} ({fields[2]}) = {data}")
    else:
        print(line, end="")
'
}

product="Ostra Sample Tool"
installed="$work/machine/drive_c/Program Files/$product"
entry="HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
links="C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\$product"

# The machine's drive has its folders for programs and the Start menu, as every Windows machine has.
mkdir -p "$work/machine/drive_c/Program Files/Common Files" "$work/machine/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
"$machine" snapshot > "$work/before.snapshot"

step "Unattended installation"
output="$(run -auto -debug=1 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "Automatic installation was successful!" <<<"$output"

step "The installed files ($installed)"
(cd "$installed" && find . -type f | sort | xargs ls -l)
step "The product's registry key"
"$machine" key "HKLM\\SOFTWARE\\$product" | readable
step "The uninstall entry"
"$machine" key "$entry" | readable
step "The links"
for link in "Read me.lnk" "Uninstall.lnk"; do
    echo "$link:"
    "$machine" link "$links\\$link" | sed 's/^/    /'
done
step "The action log ($installed/install.log)"
cat "$installed/install.log"

step "The answer file ($work/setup/config.xml)"
cat "$work/setup/config.xml"

# What a removal leaves by design: the maker's cleanup log and its folder (the cleanup dialogs
# empty it), the lock files of that log and of the registry, and the registry's own files, whose
# keys and values the snapshots compare one by one.
stays() {
    grep -Ev '^(added|changed): (drive_c/Program Files/Common Files/OstraGroup|locks|registry)([/	]|$)' | grep -v '^ ' || true
}

# Removes the installation with the uninstall command its entry registered, as the shell runs it
# (not quiet, so that the uninstallation lists what it deletes and removes), and checks with the
# snapshots that the machine is as it was but for what stays.
remove() {
    step "The uninstallation"
    rm -f "$work/tmp"/installer_debug*.log
    local command
    command="$("$machine" value "$entry" UninstallString) -auto -quiet=0 -gui=0 -debug=1"
    echo "\$ ostra-machine run '$command'"
    "$machine" run "$command"
    # Each run writes a log of its own: the parent uninstaller's and its child's.
    step "The uninstaller's debug logs"
    local log
    for log in "$work/tmp"/installer_debug*.log; do
        echo "--- $log"
        cat "$log"
    done
    step "What differs from the machine before the installation"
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

step "Again, from the answer file"
output="$(run "-configFile=$work/setup/config.xml" 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
grep -q "Automatic installation was successful!" <<<"$output"
[ -f "$installed/doc/guide.txt" ]
remove
step "Done"
echo "demo: both installations ended with 0; the uninstall command each registered removed it, leaving the machine as it was but for the cleanup log, the lock files and the registry's own files."
