# The Windows build under wine: the cross-built unit and screen tests through CTest's emulator,
# kalmaritari.exe on a private Xvfb against the rasterizer's pictures, the zip unpacked and
# played from its own folder, and every tests/windows/*_test.sh (what the programs import, the
# console's program). Wine's prefix and the libraries built from Debian's sources are kept
# under build/, so a second run costs little. Where wine cannot run it says so in one line and
# passes, except under CI (KR_REQUIRE_FRESH=1). Sourced by scripts/test with ROOT and the
# helpers of scripts/setup.sh.
ensure_packages "${KR_PKGS_WINDOWS[@]}" "${KR_PKGS_WINDOWS_TESTS[@]}"
(
    set -euo pipefail
    export WINEPREFIX=$ROOT/build/wine-prefix WINEARCH=win64 WINEDEBUG=-all
    # No Mono or Gecko to ask for, no sound card to look for.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv="
    # The programs speak the environment's language, else Windows' display language, which
    # wine takes from LANG (English where it is unset or C): the tests expect the game's own
    # Finnish unless they ask for another (language_test.sh clears it to see the display's).
    export LANG=C.UTF-8
    unset LC_ALL LC_MESSAGES LANGUAGE
    WINE=$(command -v wine || true)
    export WINE
    skip() {
        if [ "${KR_REQUIRE_FRESH:-0}" = 1 ]; then
            echo "The Windows tests cannot run: $*" >&2
            exit 1
        fi
        echo "-- skipped: $*" >&2
        exit 0
    }
    [ -n "$WINE" ] || skip "no wine"
    # Made once: wineboot takes a while the first time.
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "-- making wine's prefix (once)" >&2
        rm -rf "$WINEPREFIX"
        timeout 600 "$WINE" wineboot --init >"$ROOT/build/wine-prefix.log" 2>&1 &&
            timeout 300 wineserver -w || { rm -rf "$WINEPREFIX"; skip "wineboot failed (see build/wine-prefix.log)"; }
    fi
    timeout 120 "$WINE" cmd /c exit 0 >/dev/null 2>&1 || skip "wine cannot start a program"
    # Wine's session (its desktop) takes the display of the program that starts it: the
    # programs without one end theirs before those with a window start.
    timeout 60 wineserver -w || true

    KR_WINDOWS_TESTS=1 "$ROOT/scripts/windows"
    export KR_WINDOWS_BUILD=$ROOT/build/windows
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$KR_WINDOWS_BUILD/CMakeCache.txt")
    export KR_WINDOWS_ZIP=$KR_WINDOWS_BUILD/kalmaritari-$version-win64.zip
    ctest --test-dir "$KR_WINDOWS_BUILD" --output-on-failure -j "$(nproc)"
    timeout 60 wineserver -w || true
    export KR_LINUX_GAME=$ROOT/build/test/kalmaritari

    # The window under wine: a native test program of the Linux test build.
    wine_tests=$ROOT/build/test/tests/windows/kr_wine_window_tests
    [ -x "$wine_tests" ] || configure_and_build "$ROOT/build/test"
    "$wine_tests"

    # One after another: wine's session (one per prefix) draws on the display of the program
    # that started it, so two X servers at once would share it.
    shopt -s nullglob
    for t in "$ROOT"/tests/windows/*_test.sh; do
        [ -x "$t" ] || continue
        echo "-- $(basename "$t")" >&2
        "$t"
        timeout 60 wineserver -w || true
    done
    # Wine's server for the prefix ends with its last program.
    timeout 60 wineserver -w || true
)
