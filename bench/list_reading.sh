#!/usr/bin/env bash
# How long the installer takes over hostile lists beside it (a measurement, not a test): a patch
# list and a SHA256SUMS at the reader's 16 MiB limit in more than 40,000 lines, a patch list of
# one line of 16 M tabs, and one of as many well-formed lines as the reader takes (in either
# format), each read by the readers as the program builds them (optimised, no sanitizers), best
# of several rounds. The
# reference is sha256sum of the same file, which an install with lists does to it anyway; the
# readers of an older tree (REV, default the one before lists were read by hashed names) are timed
# beside them where that takes less than a minute. With Wine, the program's start to its first
# frame with the 16 MiB patch list beside it, against the same start without any list.
# Usage: bench/list_reading.sh [build-dir] [rounds] [REV]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
old_rev=${3:-2043c9c}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

/usr/bin/python3 - "$work" <<'PY'
import sys
work, limit, zeros = sys.argv[1], 16 << 20, "0" * 64
def fill(path, head, line):
    with open(path, "w") as f:
        f.write(head)
        i = 0
        while f.tell() + 200 <= limit:
            f.write(line(i))
            i += 1
fill(work + "/patch-lines", "velnari-patch 1\n", lambda i: "archive%d.xp3\t5\t%s\n" % (i, zeros))
fill(work + "/sums-lines", "", lambda i: "%s *archive%d.xp3\n" % (zeros, i))
with open(work + "/patch-tabs", "w") as f:
    f.write("velnari-patch 1\n" + "\t" * ((16 << 20) - 17) + "\n")
with open(work + "/patch-full", "w") as f:
    f.write("velnari-patch 1\n")
    for i in range(9999):
        f.write("a%d.xp3\t3000\t%s\t1000\t%s\td%d.delta\n" % (i, zeros, zeros, i))
# The second format at the line limit: archives of nine versions each, a delta for every one.
with open(work + "/patch2-full", "w") as f:
    f.write("velnari-patch 2\ntarget\t9.9\n")
    lines, i = 2, 0
    while lines < 10000:
        f.write("archive\ta%d.xp3\t3000\t%s\t-\n" % (i, zeros))
        lines += 1
        for j in range(9):
            if lines == 10000:
                break
            f.write("from\t1.%d\t%d\t%s\td%d.1.%d.delta\n" % (j, 100 + j, zeros, i, j))
            lines += 1
        i += 1
PY

compile() { # tree output
    # An older tree keeps the readers in install/; the bench includes them from patch/.
    local dir=patch
    if [ ! -d "$1/patch" ]; then
        dir=install
        mkdir "$1/patch"
        for h in checksum_list patch_list; do echo "#include \"install/$h.h\"" > "$1/patch/$h.h"; done
    fi
    local sources="$1/$dir/checksum_list.cpp $1/$dir/patch_list.cpp $1/core/utf8.cpp"
    [ -f "$1/$dir/file_names.cpp" ] && sources="$sources $1/$dir/file_names.cpp"
    # Where isArchiveName lived then.
    [ "$dir" = install ] && sources="$sources $1/install/install_math.cpp"
    ${CXX:-clang++} -std=c++17 -O2 -DNDEBUG -I"$1" bench/list_bench.cpp $sources -o "$2"
}
compile . "$work/new"
old=""
if git cat-file -e "$old_rev^{commit}" 2>/dev/null; then
    mkdir "$work/old-tree"
    git archive "$old_rev" install core | tar -x -C "$work/old-tree"
    compile "$work/old-tree" "$work/old" && old="$work/old"
fi

hash_time() { # file: best seconds of sha256sum over it
    local best=999 t0 t
    for _ in $(seq "$rounds"); do
        t0=$(date +%s.%N)
        sha256sum "$1" >/dev/null
        t=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
        best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
    done
    echo "$best"
}

printf '%-12s %9s %6s %-8s %9s %9s %8s %s\n' list bytes lines refused reader sha256sum ratio "older reader"
for case in patch-lines:patch sums-lines:sums patch-tabs:patch patch-full:patch patch2-full:patch; do
    file=$work/${case%%:*} kind=${case##*:}
    read -r _ seconds _ line < <("$work/new" "$kind" "$file" "$rounds")
    reference=$(hash_time "$file")
    before="-"
    # The older reader keeps a string per field: 16 M of them for the line of tabs.
    if [ -n "$old" ] && [ "${case%%:*}" != patch-tabs ]; then
        if out=$(timeout 60 "$old" "$kind" "$file" 1); then
            before="$(awk '{ printf "%.3f s", $2 }' <<<"$out") (line $(awk '{ print $4 }' <<<"$out"))"
        else
            before="over 60 s"
        fi
    fi
    printf '%-12s %9d %6d %-8s %7.4f s %7.4f s %8.2f %s\n' "${case%%:*}" "$(stat -c %s "$file")" "$(wc -l <"$file")" \
        "${line/#0/no}" "$seconds" "$reference" "$(awk -v a="$seconds" -v b="$reference" 'BEGIN { print a / b }')" "$before"
done

command -v wine >/dev/null || { echo "no wine: the window's start is not measured"; exit 0; }
export VELNARI_BUILD=$build
bash tests/harness/setup.sh "$VELNARI_BUILD" >/dev/null
source tests/harness/lib.sh
use_fresh_prefix bench_list_reading
root=$(mktemp -d)
trap 'harness_finish; rm -rf "$root" "$work"' EXIT
make_steam_world "$root"
make_installer_folder "$root/installer" 8
wineserver -p >/dev/null 2>&1   # keep the server warm so runs measure the program, not Wine
ms() { awk '{ split($1, t, /[:.]/); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }'; }
first_frame() { # runs: the best of the program's start to its first frame, in ms
    local best=999999 a b
    for _ in $(seq "$1"); do
        rm -f "$(log_file)"
        start_app "$INSTALLER_EXE" --silent
        wait_log 'render target' 60 >/dev/null || { echo "no frame"; exit 1; }
        a=$(grep -a '  start ' "$(log_file)" | tail -n 1 | ms)
        b=$(grep -a '  render target' "$(log_file)" | tail -n 1 | ms)
        [ $((b - a)) -lt "$best" ] && best=$((b - a))
        wine "$HWIN" close
        wait_exit "$APP_PID" 30 >/dev/null
    done
    echo "$best"
}
plain=$(first_frame "$rounds")
cp "$work/patch-lines" "$INSTALLER_DIR/PATCHLIST"
hostile=$(first_frame "$rounds")
echo "start -> first frame under Wine, best of $rounds: ${plain} ms without a list, ${hostile} ms beside the 16 MiB patch list" \
    "($(awk -v a="$hostile" -v b="$plain" 'BEGIN { printf "%.2f", a / b }') of it)"
