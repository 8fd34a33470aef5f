# The browser build and its tests in Debian's headless Chromium, over the DevTools protocol
# (puppeteer-core from tests/web/package-lock.json). Sourced by scripts/test, after the native
# build that made the reference pictures' tool (build/test/tests/web/kr_web_reference).
ensure_packages chromium python3 zlib1g-dev
# The reference tool reads the console font through zlib: build it now if zlib came late.
[ -x "$ROOT/build/test/tests/web/kr_web_reference" ] || configure_and_build "$ROOT/build/test"
ensure_packages "${KR_PKGS_NPM[@]}"
"$ROOT/scripts/web" --build
(cd "$ROOT/tests/web" && npm ci --no-audit --no-fund --loglevel=error >&2)
KR_WEB_REFERENCE="$ROOT/build/test/tests/web/kr_web_reference" \
    node --test "$ROOT/tests/web/modules.test.mjs" "$ROOT/tests/web/browser.test.mjs"
