# Shared by the commands in scripts/: the Debian packages each purpose needs, installing
# them, and building quietly.

# One list per purpose; a command asks for the lists of what it builds. Each list is what a
# minimal Debian system lacks for that purpose (the fresh-system test stage proves it).
KR_PKGS_GAME=(cmake g++ make pkg-config libncurses-dev zlib1g-dev gettext libsqlite3-dev)  # the game, its catalogs, --export, the hall, --host
KR_PKGS_WINDOW=(libsdl2-dev libpng-dev zlib1g-dev console-data)     # its window, icon, font
# The test build (soak too; sshd, ssh and tmux for --host's test).
KR_PKGS_TESTS=(ninja-build libgtest-dev libvterm-dev python3 libpng-dev libgif-dev openssh-server
    openssh-client tmux)
KR_PKGS_FUZZ=(clang libclang-rt-dev)                                # the libFuzzer targets
# What the benchmarks set beside the game: the export's (bench/export_bench.sh) and a start in
# a terminal (bench/start_bench).
KR_PKGS_BENCH=(gifsicle apngasm dialog)
# The native tool that draws the icon for the builds that cannot run their own (native_icon_tool).
KR_PKGS_ICON_TOOL=(cmake g++ make pkg-config libncurses-dev zlib1g-dev libpng-dev libsqlite3-dev)
# The page, and its installable icons.
KR_PKGS_WEB=(emscripten cmake ninja-build python3 gzip console-data gettext libgif-dev
    "${KR_PKGS_ICON_TOOL[@]}")
KR_PKGS_PACKAGE=(dpkg-dev file binutils)                            # the .deb and its Depends
# The Windows build (scripts/windows): MinGW-w64, its zlib, dpkg-source for the libraries built
# from Debian's own sources (tclsh for SQLite's), gettext and gzip for the catalogs and the font,
# and the programs' icon.
KR_PKGS_WINDOWS=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
    dpkg-dev tcl gettext gzip console-data python3 "${KR_PKGS_ICON_TOOL[@]}")
# What its tests need beyond that: wine, GoogleTest's source, an X server for the window and
# tmux for the console and for a Linux run to replay.
KR_PKGS_WINDOWS_TESTS=(wine wine64 googletest xvfb xdotool x11-utils libx11-dev libxtst-dev tmux)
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

# The locks of dpkg and apt: held by another apt-get or dpkg, such as a fresh machine's own
# updates at boot. KR_APT_ROOT puts them under another root (for the tests).
KR_APT_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
    /var/cache/apt/archives/lock)

# Prints the first of the locks that a process holds; false when none is held. The kernel
# lists every lock in /proc/locks by its file's device and inode, whichever call took it.
apt_lock_held() {
    local lock dev ino key
    for lock in "${KR_APT_LOCKS[@]}"; do
        lock=${KR_APT_ROOT:-}$lock
        [ -e "$lock" ] || continue
        read -r dev ino < <(stat -c '%d %i' "$lock") || continue
        key=$(printf '%02x:%02x:%s' $((((dev >> 8) & 0xfff) | ((dev >> 32) & 0xfffff000))) \
            $(((dev & 0xff) | ((dev >> 12) & 0xffffff00))) "$ino")
        grep -q " $key " /proc/locks 2>/dev/null && { echo "$lock"; return 0; }
    done
    return 1
}

# Waits while another apt-get or dpkg holds their locks, saying so, at most KR_APT_LOCK_WAIT
# seconds (default 600); false, with a line, when they are still held then.
wait_for_apt() {
    local limit=${KR_APT_LOCK_WAIT:-600} start=$SECONDS held said=0
    while held=$(apt_lock_held); do
        if [ $((SECONDS - start)) -ge "$limit" ]; then
            echo "$held is still held after ${limit}s: another apt-get or dpkg is running;" \
                "try again when it has finished" >&2
            return 1
        fi
        if [ "$said" = 0 ]; then
            echo "Waiting for another apt-get or dpkg to finish (it holds $held; at most" \
                "${limit}s)..." >&2
            said=1
        fi
        sleep 1
    done
    [ "$said" = 0 ] || echo "The lock is free: going on." >&2
    return 0
}

# The comment at the head of the running command ($0), its usage first, without the "# ".
print_usage() {
    sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"
}

# Usage: answer_help "$@"   Where the first argument is --help or -h, prints the command's
# usage and ends with status 0, before anything is set up or built.
answer_help() {
    case "${1:-}" in
        --help | -h) print_usage; exit 0 ;;
    esac
}

# Usage: usage_error   For a command line the command does not take: its usage lines on stderr
# and status 2, before anything is set up or built.
usage_error() {
    print_usage | sed '/^$/q' | sed '$ {/^$/d}' >&2
    exit 2
}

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
        wait_for_apt || exit 1
        # apt-get itself waits out a lock taken between our look and its start.
        local lock_wait=(-o "DPkg::Lock::Timeout=${KR_APT_LOCK_WAIT:-600}")
        if ! { apt-get "${lock_wait[@]}" update -q &&
            apt-get "${lock_wait[@]}" install -y -q "${missing[@]}"; } >"$log" 2>&1; then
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
# Usage: native_icon_tool   Sets KR_ICON_TOOL to the native kr_make_icon, which draws the
# game's icon for the builds that cannot run their own (the page, the Windows programs):
# KR_MAKE_ICON when set, else one built in build/icon-tool (once; later only what changed).
native_icon_tool() {
    KR_ICON_TOOL=${KR_MAKE_ICON:-}
    [ -n "$KR_ICON_TOOL" ] && return 0
    local dir=$ROOT/build/icon-tool jobs
    jobs=$(nproc)
    [ "$jobs" -gt 8 ] && jobs=8
    mkdir -p "$dir"
    # The build machine's own libraries, whatever a cross build has set for pkg-config.
    { [ -f "$dir/CMakeCache.txt" ] || env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH \
        cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKR_TESTS=OFF -DKR_WINDOW=OFF; } \
        >"$dir/build.log" 2>&1 &&
        env -u PKG_CONFIG_LIBDIR -u PKG_CONFIG_PATH cmake --build "$dir" -j "$jobs" --target kr_make_icon >>"$dir/build.log" 2>&1 ||
        { tail -n 30 "$dir/build.log" >&2; echo "The icon's tool failed: see $dir/build.log" >&2; exit 1; }
    KR_ICON_TOOL=$dir/packaging/kr_make_icon
}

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

# The libraries the Windows build links statically that Debian has no MinGW build of (SDL2,
# libpng, giflib, SQLite): built once from Debian's own source packages into DIR/prefix, each kept
# until its source version changes, so that a new build of the game does not build them again.
# apt-get runs on a private configuration of its own (one deb-src line for this system's
# release, its own lists and cache), leaving the system's alone.
#   ensure_windows_libraries DIR
ensure_windows_libraries() {
    local dir=$1 toolchain=$ROOT/cmake/mingw-w64-x86_64.cmake
    local prefix=$dir/prefix apt=$dir/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/state" "$dir/src"
    local release
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$release" ] || release=$(awk '/^Suites:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
    [ -n "$release" ] || { echo "Cannot tell this system's Debian release" >&2; exit 1; }
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $release main" \
        >"$apt/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State=$apt/state" -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        -o Debug::NoLocking=1)
    local log=$dir/build.log jobs
    jobs=$(nproc)
    [ "$jobs" -gt 8 ] && jobs=8
    # The versions of the sources as they were last looked up: a warm build asks nothing.
    # Bumped when the way they are built changes, so that they are built again.
    local recipe=2
    local pkg version stamp fresh=0
    built() { [[ "$(cat "$dir/$1.done" 2>/dev/null)" == *" $recipe" ]]; }
    for pkg in libsdl2 libpng1.6 giflib sqlite3; do
        built "$pkg" || fresh=1
    done
    if [ "$fresh" -eq 1 ] || [ "${KR_WINDOWS_LIBS_UPDATE:-0}" = 1 ]; then
        apt-get -q "${opts[@]}" update >"$log" 2>&1 ||
            { tail -n 20 "$log" >&2; echo "Could not read Debian's source lists: see $log" >&2; exit 1; }
    fi
    export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig
    for pkg in libsdl2 libpng1.6 giflib sqlite3; do
        stamp=$dir/$pkg.done
        if built "$pkg" && [ "${KR_WINDOWS_LIBS_UPDATE:-0}" != 1 ]; then continue; fi
        version=$(apt-cache "${opts[@]}" showsrc "$pkg" 2>>"$log" | awk '/^Version:/ {print $2; exit}')
        [ -n "$version" ] || { echo "No source package $pkg for $release: see $log" >&2; exit 1; }
        [ "$(cat "$stamp" 2>/dev/null)" = "$version $recipe" ] && continue
        echo "Building $pkg $version for Windows (once; a minute or so)..." >&2
        local work=$dir/src/$pkg-$version
        rm -rf "$work" && mkdir -p "$work"
        (cd "$work" && apt-get -q "${opts[@]}" source "$pkg=$version") >>"$log" 2>&1 ||
            { tail -n 20 "$log" >&2; echo "Could not fetch the source of $pkg: see $log" >&2; exit 1; }
        local tree b=$work/build
        tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
        case $pkg in
            libsdl2)
                cmake -S "$tree" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
                    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
                    -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF \
                    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
                    -DSDL_POWER=OFF ;;
            libpng1.6)
                cmake -S "$tree" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
                    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
                    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
                    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
                    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include ;;
            giflib)
                # Its own build is a Makefile for Unix: the library's few files, made here.
                mkdir -p "$work/cmake"
                cat >"$work/cmake/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(giflib C)
set(src $tree)
add_library(gif STATIC \${src}/dgif_lib.c \${src}/egif_lib.c \${src}/gifalloc.c \${src}/gif_err.c
  \${src}/gif_font.c \${src}/gif_hash.c \${src}/openbsd-reallocarray.c \${src}/quantize.c)
install(TARGETS gif ARCHIVE DESTINATION lib)
install(FILES \${src}/gif_lib.h DESTINATION include)
CMAKE
                cmake -S "$work/cmake" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
                    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" ;;
            sqlite3)
                # Its one-file amalgamation is made by its own build on this machine (with
                # tclsh), then compiled for Windows as giflib's files are.
                mkdir -p "$work/native" "$work/cmake"
                (cd "$work/native" && "$tree/configure" --disable-tcl && make -j "$jobs" sqlite3.c) &&
                cat >"$work/cmake/CMakeLists.txt" <<CMAKE &&
cmake_minimum_required(VERSION 3.25)
project(sqlite3 C)
add_library(sqlite3 STATIC $work/native/sqlite3.c)
target_compile_definitions(sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION=1)
install(TARGETS sqlite3 ARCHIVE DESTINATION lib)
install(FILES $work/native/sqlite3.h DESTINATION include)
CMAKE
                cmake -S "$work/cmake" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
                    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" ;;
        esac >>"$log" 2>&1 || { tail -n 30 "$log" >&2; echo "Configuring $pkg failed: see $log" >&2; exit 1; }
        { cmake --build "$b" -j "$jobs" && cmake --install "$b"; } >>"$log" 2>&1 ||
            { tail -n 30 "$log" >&2; echo "Building $pkg failed: see $log" >&2; exit 1; }
        printf '%s' "$version $recipe" >"$stamp"
    done
}

# GoogleTest for the Windows tests, built once from Debian's own copy of its source
# (/usr/src/googletest, the googletest package) into DIR/prefix, kept until that changes.
#   ensure_windows_gtest DIR
ensure_windows_gtest() {
    local dir=$1 version stamp=$1/googletest.done
    version=$(dpkg-query -W -f='${Version}' googletest)
    [ "$(cat "$stamp" 2>/dev/null)" = "$version" ] && return 0
    echo "Building GoogleTest $version for Windows (once)..." >&2
    local build=$dir/src/googletest-$version log=$dir/build.log
    rm -rf "$build"
    { cmake -S /usr/src/googletest -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$dir/prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF &&
        cmake --build "$build" -j 8 && cmake --install "$build"; } >>"$log" 2>&1 ||
        { tail -n 30 "$log" >&2; echo "Building GoogleTest failed: see $log" >&2; exit 1; }
    printf '%s' "$version" >"$stamp"
}
