#!/usr/bin/env bash
# Fails when code below the windows includes Qt: those layers stay plain C++.
set -euo pipefail
cd "$(dirname "$0")/.."
hits=$(grep -rnE '^\s*#\s*include\s*[<"]Q|qt6|QtCore|QtWidgets' \
    common sitemap engine index macro platform/*.h 2>/dev/null || true)
if [ -n "$hits" ]; then
    echo "Qt used below the windows:"
    echo "$hits"
    exit 1
fi
echo "layers: no Qt below the windows"
