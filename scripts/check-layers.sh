#!/usr/bin/env bash
# Fails when a layer reaches upwards. Code below the windows stays plain C++: no Qt, and no
# window or Qt-platform header; the engine knows nothing of the document above it. solvane's
# window, archie/window/, is a window like those in shell/: the Archie engine around it is not;
# the same holds for setup's wizard, setup/window/, and the installation in setup/.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0

report() {
    if [ -n "$2" ]; then
        echo "$1:"
        echo "$2"
        failed=1
    fi
}

# The Archie engine: archie/ without the window.
mapfile -t archie < <(find archie -path archie/window -prune -o -type f -print)
# The installation: setup/ without the wizard.
mapfile -t setup < <(find setup -path setup/window -prune -o -type f -print)

report "Qt used below the windows" "$(grep -rnE '^\s*#\s*include\s*[<"]Q|qt6|QtCore|QtWidgets' \
    common sitemap engine index macro "${archie[@]}" "${setup[@]}" platform/*.h 2>/dev/null || true)"
report "Window or Qt-platform headers included below the windows" \
    "$(grep -rnE '^\s*#\s*include\s*"(shell|platform/qt|setup/window)/' common engine sitemap \
        index macro "${archie[@]}" "${setup[@]}" 2>/dev/null || true)"
report "Document headers included by the engine" \
    "$(grep -rnE '^\s*#\s*include\s*"sitemap/' engine 2>/dev/null || true)"

report "Document headers included by the index workers" \
    "$(grep -rnE '^\s*#\s*include\s*"sitemap/document/' index 2>/dev/null || true)"

[ "$failed" -eq 0 ] || exit 1
echo "layers: no Qt, window or document headers where they do not belong"
