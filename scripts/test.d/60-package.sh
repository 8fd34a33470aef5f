# The Debian package: ./scripts/package builds and checks it; then its install tree is checked
# file by file, lintian reads it, and it is extracted with dpkg -x and played to the title.
# Sourced by scripts/test with ROOT and the helpers of scripts/setup.sh.
ensure_packages "${KR_PKGS_PACKAGE_CHECK[@]}"
"$ROOT/scripts/package"
bash "$ROOT/tests/package/check_install.sh" "$ROOT/build/package" 1 1 1 1
bash "$ROOT/tests/package/check_deb.sh" "$ROOT"/build/package/kalmaritari_*.deb "terminal, window"
