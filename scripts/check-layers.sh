#!/usr/bin/env bash
# Fails when a library includes or links a layer above or beside it (the layers and what lies
# beneath each are listed in check_layers.py), or when code below the windows sees Qt.
set -euo pipefail
exec python3 "$(dirname "$0")/check_layers.py"
