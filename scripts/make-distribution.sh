#!/usr/bin/env bash
# Builds setup's distribution folder from a build:
#   scripts/make-distribution.sh BUILD_DIR OUT_DIR
# OUT_DIR receives setup itself, its licence and file list (image.lst) and the files that list
# names: the programs and data files compressed in the SZDD format (mscompress appends "_" to
# the name), and the readme stored plain. Run OUT_DIR/setup to install.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR" >&2
    exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$1
out=$2
apps="$build/bin"
for program in navlo solvane setup; do
    [ -x "$apps/$program" ] || { echo "$apps/$program is missing: build it first" >&2; exit 1; }
done
command -v mscompress >/dev/null || { echo "mscompress is missing (bash scripts/install-deps.sh)" >&2; exit 1; }

mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# image.lst: field 1 (a disk number, unused), the file here, the installed name, the subfolder
# ("\" for the installation folder itself). Source names hold no spaces; installed ones may.
list=()
# compressed SOURCE_PATH STORED_NAME INSTALLED_NAME
compressed() {
    cp "$1" "$work/$2"
    (cd "$work" && mscompress "$2")
    mv "$work/$2_" "$out/$2_"
    list+=("1 $2_ $3 \\")
}
compressed "$apps/navlo" navlo navlo
compressed "$apps/solvane" solvane solvane
compressed "$root/setup/distribution/archie hosts" archie_hosts "archie hosts"
compressed "$root/setup/distribution/Licence.txt" Licence.txt Licence.txt
# The readme is stored as it is: setup copies a file without the SZDD signature unchanged.
cp "$root/README.md" "$out/Readme.txt"
list+=("1 Readme.txt Readme.txt \\")

printf '%s\r\n' "${list[@]}" >"$out/image.lst"
cp "$root/setup/distribution/Licence.txt" "$out/Licence.txt"
cp "$apps/setup" "$out/setup"
echo "distribution folder: $out (run $out/setup, or $out/setup --unattended)"
