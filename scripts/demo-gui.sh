#!/usr/bin/env bash
# The sample's graphical wizard (scripts/demo.sh --gui): builds the installer with its page probe
# (a build with tests defines it; only the installer is built), packs samples/basic, and runs it
# on a display of its own (Xvfb) into a throwaway machine root. Each page is clicked through with
# real input (xdotool) once the probe has recorded it; the probe's shots and records stay in
# <build>/gui-shots/ for a person to open, and the script prints where.
#
#   scripts/demo-gui.sh [build-directory]      (default build/demo-gui)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build/demo-gui}"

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
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRA_BUILD_TESTS=ON >/dev/null
fi
cmake --build "$build" --target ostra-installer -- -j4 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/ostra-demo-gui.XXXXXX")"
trap 'rm -rf "$work"' EXIT
shots="$build/gui-shots"
rm -rf "$shots"
mkdir -p "$work/machine/drive_c/Program Files" "$work/tmp" "$shots"
"$here/tools/ostra_pack.py" --exe "$build/ostra-installer" --xml "$here/samples/basic/install.xml" \
    --files "$here/samples/basic/product" --uninstaller "$build/ostra-installer" --trailer md5sum -o "$work/setup"

# Waits for each page the probe records, then clicks its Next (once the copy page's operation has
# ended); the run ends with the last page's click.
cat >"$work/walk.py" <<'PY'
import json, os, subprocess, sys, time
shots, setup = sys.argv[1], sys.argv[2]
program = subprocess.Popen([setup, "-debug=1"], env=dict(os.environ, OSTRA_GUI_PROBE_DIR=shots))
seen, deadline = 0, time.time() + 120
while program.poll() is None and time.time() < deadline:
    try:
        lines = open(os.path.join(shots, "pages.log")).read().split()
    except FileNotFoundError:
        lines = []
    records = [lines[i:i + 2] for i in range(0, len(lines), 2)]
    if len(records) <= seen:
        time.sleep(0.05)
        continue
    number, name = records[-1]
    seen = len(records)
    page = json.load(open(os.path.join(shots, number + ".json")))
    print("page %s: %s (shot %s/%s.png)" % (number, name, shots, number), flush=True)
    if page.get("runState") != 0:
        continue
    for window in page["windows"]:
        if window["label"] in ("&Next", "&Finish") and window["shown"] and window["enabled"]:
            x, y, w, h = window["screen"]
            subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
            break
if program.poll() is None:
    program.kill()
    sys.exit("demo: the wizard did not end within two minutes")
print("exit code:", program.wait())
sys.exit(program.returncode)
PY

echo "== The sample's wizard on a display of its own"
export OSTRA_HOST_ROOT="$work/machine" TMPDIR="$work/tmp" NO_AT_BRIDGE=1 GDK_BACKEND=x11
xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$work/walk.py" "$shots" "$work/setup"
echo
echo "== Installed"
(cd "$work/machine/drive_c/Program Files/Ostra Sample Tool" && find . -type f | sort)
echo
echo "demo: the wizard's pages are in $shots (NNN.png, each page's record in NNN.json, pages.log)"
