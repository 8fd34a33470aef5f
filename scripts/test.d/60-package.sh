# The Debian package: a release build for /usr, its install tree checked file by file, then
# `cpack -G DEB`, lintian, and the package extracted with dpkg -x and played to the title.
# Sourced by scripts/test with ROOT and the helpers of scripts/setup.sh.
ensure_packages dpkg-dev binutils file lintian mandoc man-db desktop-file-utils appstream tmux \
    libpng-dev zlib1g-dev
(
    build=$ROOT/build/package
    configure_and_build "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DKR_TESTS=OFF
    with_icon=0
    [ -x "$build/packaging/kr_make_icon" ] && with_icon=1
    bash "$ROOT/tests/package/check_install.sh" "$build" "$with_icon"
    rm -f "$build"/kalmaritari_*.deb
    (cd "$build" && cpack -G DEB >/dev/null)
    bash "$ROOT/tests/package/check_deb.sh" "$build"/kalmaritari_*.deb
)
