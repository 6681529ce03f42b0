#!/bin/sh
# Runs a program of the graphical front end's tests on a display of its own, as its CTest entry
# does:  tests/gui/on-display.sh build/asan/tests/ostra_gui_tests [--gtest_filter=...]
# xvfb-run -a takes a free display number (and the next one when another program took it
# first); no two programs share a display, since real input sent by two to one server gets
# lost. The time-out (OSTRA_GUI_TIMEOUT seconds, 1440 by default) ends a hung program while
# xvfb-run can still take its server down, before CTest's own bound of 1500 seconds; it bounds a
# hang, not a run: the whole program of some 230 cases takes over five minutes in the sanitizer
# build on two cores that the crash sweeps keep busy. OSTRA_XVFB_SERVER_ARGS replaces the
# server's arguments.
here=$(cd "$(dirname "$0")" && pwd)
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
# The toolkit's libraries leave leak reports of their own at exit (lsan.supp names them).
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec xvfb-run -a -s "${OSTRA_XVFB_SERVER_ARGS:--screen 0 1280x1024x24}" timeout --kill-after=10 "${OSTRA_GUI_TIMEOUT:-1440}" "$@"
