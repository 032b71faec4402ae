#!/usr/bin/env bash
# Installs a build, and builds and runs the example host against the installed copy alone.
# usage: embedding.sh BUILD_FOLDER [compiler flags]
set -euo pipefail
example=$(cd "$(dirname "$0")/../examples/embedding" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$1" --prefix "$work/korvu"
"$work/korvu/bin/korvu" -version
cmake -S "$example" -B "$work/host" -G Ninja -DCMAKE_PREFIX_PATH="$work/korvu" \
  -DCMAKE_CXX_FLAGS="${2:-}"
cmake --build "$work/host"
cd "$example"
"$work/host/host" | diff expected.txt -
