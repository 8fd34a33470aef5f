# The window front end and the rasterizer: installs SDL2, libpng, zlib, the console font and
# an X server for the tests, rebuilds the two test trees with them and runs the tests that
# draw pixels (the window's on a private Xvfb), plain and under the sanitizers.
# Sourced by scripts/test with ROOT and the helpers of scripts/setup.sh.
ensure_packages "${KR_PKGS_WINDOW[@]}" "${KR_PKGS_X[@]}"
for tree in test sanitize; do
    # Built with the window already, the main run has run these tests.
    if [ -x "$ROOT/build/$tree/tests/window/kr_window_tests" ]; then
        echo "-- $tree: window tests already run" >&2
        continue
    fi
    configure_and_build "$ROOT/build/$tree"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$ROOT/build/$tree" --output-on-failure -L pixels -j 2
done
