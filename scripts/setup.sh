# Shared by the play and test commands: makes sure the Debian packages they need are there.
# Usage: ensure_packages pkg...   Installs them with apt-get when run as root; otherwise prints
# the one line that installs them and stops.
ensure_packages() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}" >&2
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq >&2 && apt-get install -y -qq "${missing[@]}" >&2 || {
            echo "Could not install: ${missing[*]}" >&2
            exit 1
        }
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

# Configures (once) and builds a build tree: configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir=$1
    shift
    local generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$dir" "${generator[@]}" "$@" >&2 || exit 1
    else
        cmake "$dir" "$@" >/dev/null || exit 1
    fi
    cmake --build "$dir" -j "$(nproc)" >&2 || exit 1
}
