# The exit picture in a real sixel terminal: xterm as a VT340 under Xvfb, its screen read
# back with xwd. The CTest run skips it where the X tools are missing; here they are
# installed first and the test must run.
ensure_packages "${KR_PKGS_X[@]}"
KR_REQUIRE_XTERM=1 "$ROOT/build/test/tests/terminal/kr_terminal_tests" \
    --gtest_filter='XtermSixel.*' --gtest_brief=1
