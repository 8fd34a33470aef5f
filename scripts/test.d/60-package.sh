# The Debian package: a release build for /usr, its install tree checked file by file, then
# `cpack -G DEB`, lintian, and the package extracted with dpkg -x and played to the title.
# Sourced by scripts/test with ROOT and the helpers of scripts/setup.sh.
# The package carries the window (its menu entry opens it) and the icon, so their libraries
# are needed here.
ensure_packages dpkg-dev binutils lintian mandoc man-db desktop-file-utils appstream tmux \
    xvfb xdotool \
    libpng-dev zlib1g-dev libsdl2-dev
(
    build=$ROOT/build/package
    # Built as Debian builds its packages: its build flags with every hardening feature, and
    # build type None so that they alone decide the optimisation.
    cd "$ROOT"
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    configure_and_build "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
        -DKR_TESTS=OFF -DKR_WINDOW=ON \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    [ -x "$build/packaging/kr_make_icon" ] || { echo "FAIL: the package build drew no icon" >&2; exit 1; }
    bash "$ROOT/tests/package/check_install.sh" "$build" 1
    rm -f "$build"/kalmaritari_*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
    front_ends=terminal
    [ -f "$ROOT/src/frontends/window/CMakeLists.txt" ] && front_ends="terminal, window"
    bash "$ROOT/tests/package/check_deb.sh" "$build"/kalmaritari_*.deb "$front_ends"
)
