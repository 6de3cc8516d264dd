#!/usr/bin/env bash
# Starts the program from a build folder. Until the build runner lands this
# prints the program's version and usage.
set -euo pipefail
build=${1:-build}
"$build/app/quillstack" --version
"$build/app/quillstack" --help
