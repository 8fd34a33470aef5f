# Shared by the commands in scripts/: the Debian packages each purpose needs, installing
# them, and building quietly.

# One list per purpose; a command asks for the lists of what it builds. Each list is what a
# minimal Debian system lacks for that purpose (the fresh-system test stage proves it).
KR_PKGS_GAME=(cmake g++ make pkg-config libncurses-dev zlib1g-dev gettext libgif-dev)  # the game, its catalogs, --export
KR_PKGS_WINDOW=(libsdl2-dev libpng-dev zlib1g-dev console-data)     # its window, icon, font
KR_PKGS_TESTS=(ninja-build libgtest-dev libvterm-dev python3 libpng-dev)  # the test build (soak too)
KR_PKGS_FUZZ=(clang libclang-rt-dev)                                # the libFuzzer targets
# The page, and the native tool that draws its installable icons.
KR_PKGS_WEB=(emscripten cmake ninja-build python3 gzip console-data gettext
    g++ make pkg-config libncurses-dev zlib1g-dev libpng-dev libgif-dev)
KR_PKGS_PACKAGE=(dpkg-dev file binutils)                            # the .deb and its Depends
# What only the test stages use, beyond building: checking the package, X servers and
# terminals to play in, a browser and npm for the page's tests, the formatter, a minimal
# system to start from.
KR_PKGS_PACKAGE_CHECK=(lintian mandoc man-db desktop-file-utils appstream tmux xvfb xdotool)
KR_PKGS_X=(xvfb libx11-dev libxtst-dev xterm x11-apps x11-utils xdotool xfonts-base)
KR_PKGS_TEST_TOOLS=(clang-format tmux gzip chromium debootstrap)
# Debian's nodejs and npm for the page's tests, unless an npm is there already: another Node.js
# (such as NodeSource's) brings its own npm and conflicts with Debian's.
KR_PKGS_NPM=()
command -v npm >/dev/null 2>&1 || KR_PKGS_NPM=(nodejs npm)

# Usage: ensure_packages pkg...   Installs the missing ones with apt-get when run as root;
# otherwise prints the one line that installs them and stops.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        [[ " ${missing[*]} " == *" $pkg "* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing ${missing[*]} (once; a minute or two)..." >&2
        local log
        log=$(mktemp)
        export DEBIAN_FRONTEND=noninteractive
        if ! { apt-get update -q && apt-get install -y -q "${missing[@]}"; } >"$log" 2>&1; then
            tail -n 20 "$log" >&2
            echo "Could not install: ${missing[*]}" >&2
            rm -f "$log"
            exit 1
        fi
        rm -f "$log"
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

# Configures (once, or again when the options change) and builds a build tree, quietly: the
# build's own output goes to DIR/build.log and is shown only when the build fails.
#   configure_and_build DIR [cmake options...]
# KR_BUILD_WHAT names what is built in the progress lines ("the game" unless set);
# KR_BUILD_STAMP, when it changes, configures again too (such as which libraries are there).
configure_and_build() {
    local dir=$1
    shift
    local what=${KR_BUILD_WHAT:-the game}
    local generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    mkdir -p "$dir"
    local log=$dir/build.log
    # The options as given, so that a change of them configures again.
    local options
    options=$(printf '%s\n' "${CXX:-}" "${KR_BUILD_STAMP:-}" "$@")
    local said=0
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        echo "Building $what (first time only; a minute or more)..." >&2
        said=1
        cmake -S "$ROOT" -B "$dir" "${generator[@]}" "$@" >"$log" 2>&1 ||
            { tail -n 30 "$log" >&2; echo "Configuring failed: see $log" >&2; exit 1; }
        printf '%s' "$options" >"$dir/kr-options"
    elif [ "$options" != "$(cat "$dir/kr-options" 2>/dev/null)" ]; then
        cmake "$dir" "$@" >"$log" 2>&1 ||
            { tail -n 30 "$log" >&2; echo "Configuring failed: see $log" >&2; exit 1; }
        printf '%s' "$options" >"$dir/kr-options"
    fi
    # Silent when nothing changed; a line when the build takes a while.
    cmake --build "$dir" -j "$(nproc)" >>"$log" 2>&1 &
    local pid=$! i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ "$said" -eq 0 ] && kill -0 "$pid" 2>/dev/null && echo "Building $what..." >&2
    wait "$pid" || { tail -n 40 "$log" >&2; echo "The build failed: see $log" >&2; exit 1; }
}
