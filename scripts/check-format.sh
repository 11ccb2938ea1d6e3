#!/usr/bin/env bash
# Fails when a C++ file in the repository differs from what clang-format (the
# project's .clang-format) would write; lists the files.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing" >&2; exit 1; }
bad=$(git ls-files '*.cpp' '*.h' | while read -r f; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$bad" ]; then
  echo "These files differ from clang-format's layout (run clang-format -i on them):" >&2
  echo "$bad" >&2
  exit 1
fi
echo "check-format: $(git ls-files '*.cpp' '*.h' | wc -l) files as clang-format writes them"
