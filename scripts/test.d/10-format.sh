# Sourced by scripts/test: every C++ file is as clang-format (with the repository's
# .clang-format) leaves it. Tables that must keep their shape are fenced with
# "// clang-format off" and "// clang-format on".
ensure_packages clang-format
fmt_log=$(mktemp)
mapfile -d '' fmt_sources < <(find "$ROOT/src" "$ROOT/tests" "$ROOT/bench" "$ROOT/fuzz" \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if ! clang-format --dry-run --Werror "${fmt_sources[@]}" 2>"$fmt_log"; then
    grep -E '^[^ ].*: (error|warning):' "$fmt_log" | cut -d: -f1 | sort -u |
        sed "s|^$ROOT/|  |" >&2
    echo "These files are not formatted: run clang-format -i on them." >&2
    exit 1
fi
rm -f "$fmt_log"
echo "${#fmt_sources[@]} files formatted" >&2
