#!/usr/bin/env bash
# Installs what navlo needs, builds it and starts it; arguments go to navlo.
#   scripts/navlo.sh [SERVER_FILE | ftp://HOST[:PORT]/FOLDER/ | -get REQUEST]
#   scripts/navlo.sh --demo     a local FTP server with a small sample archive, and navlo on it
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset dev >/dev/null
# solvane too: navlo's "Search the Internet" starts it from navlo's own folder.
cmake --build --preset dev --target navlo solvane
navlo=build/dev/bin/navlo

if [ "${1:-}" != --demo ]; then
    exec "$navlo" "$@"
fi

# The demo: a sample archive served by pyftpdlib on 127.0.0.1, read-only but for incoming/.
archive=$(mktemp -d /tmp/ostrello-demo.XXXXXX)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$archive" "$archive.log"
}
trap cleanup EXIT
mkdir -p "$archive/pub/docs" "$archive/pub/software/linux" "$archive/pub/software/windows" "$archive/incoming"
printf 'Welcome to the Ostrello FTP demo archive.\nEverything here is made up.\n' >"$archive/pub/README.txt"
printf 'Release notes\n=============\n\n2.0  Faster listings.\n1.0  First release.\n' >"$archive/pub/docs/NOTES.txt"
printf '<html><body><h1>Manual</h1></body></html>\n' >"$archive/pub/docs/manual.html"
head -c 200000 /dev/urandom >"$archive/pub/software/linux/tool-2.0.tar.gz"
head -c 150000 /dev/urandom >"$archive/pub/software/windows/tool-2.0.zip"
printf 'Send your files here: you may also make, rename and delete folders and files.\n' \
    >"$archive/incoming/README.txt"
# An index of the archive's files, to try "Use As Master Index" on.
printf '%s\n' 'README.txt                      Start here' \
    'docs/NOTES.txt                  Release notes of the tool' \
    'docs/manual.html                The manual, as a web page' \
    'software/linux/tool-2.0.tar.gz  The tool, version 2.0, for Linux' \
    'software/windows/tool-2.0.zip   The tool, version 2.0, for Windows' >"$archive/pub/00index.txt"
ln -s software/linux "$archive/pub/latest"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 scripts/demo_server.py "$archive" "$port" >"$archive.log" 2>&1 &
server=$!
for _ in $(seq 50); do
    /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
    sleep 0.1
done
echo "Demo archive served on ftp://127.0.0.1:$port/ (stops when navlo closes)"
"$navlo" "ftp://127.0.0.1:$port/pub/"
