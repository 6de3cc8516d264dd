#!/usr/bin/env bash
# Builds the demo project in the console, from a build folder whose program
# folder (beside the executable) holds the demo, and tells where the log is.
set -euo pipefail
build=${1:-build}
program_folder=$(cd "$build/app" && pwd)
log="$program_folder/log.html"
status=0
# Without a display the program builds in the console, even on a desktop.
env -u DISPLAY -u WAYLAND_DISPLAY QUILLSTACK_HOME="$program_folder" "$program_folder/quillstack" \
  "/run=$program_folder/Projects/Demo" "/log=$log" || status=$?
echo
echo "Build log: $log"
case $status in
  0) echo "The demo build ran without errors." ;;
  1) echo "The demo build logged errors (exit status 1)." ;;
  *) echo "The demo build stopped or could not start (exit status $status)." ;;
esac
exit "$status"
