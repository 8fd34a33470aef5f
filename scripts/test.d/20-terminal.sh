# The exit picture in a real terminal: xterm as a VT340 (sixel) under Xvfb, its screen read back
# with xwd, and xterm asked for its font (the melt in braille, or in shades for a core X font),
# what it was sent read from its log. The CTest run skips them where the X tools are missing;
# here they are installed first and the tests must run.
ensure_packages "${KR_PKGS_X[@]}"
KR_REQUIRE_XTERM=1 "$ROOT/build/test/tests/terminal/kr_terminal_tests" \
    --gtest_filter='Xterm*' --gtest_brief=1
