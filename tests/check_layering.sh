#!/usr/bin/env bash
# Fails when SDL is included outside engine/platform/sdl, or when engine/ or platform/ include a game subsystem.
set -euo pipefail
cd "$1"
status=0
if hits=$(grep -rn --include='*.h' --include='*.cpp' -E '#\s*include\s*[<"]SDL' \
            engine platform shell online room game lobby content app devserver 2>/dev/null |
          grep -v '^engine/platform/sdl/'); then
  echo "SDL included outside engine/platform/sdl:"; echo "$hits"; status=1
fi
if hits=$(grep -rn --include='*.h' --include='*.cpp' -E '#\s*include\s*"(shell|online|room|game|lobby|content)/' \
            engine platform 2>/dev/null); then
  echo "engine/ or platform/ includes a game subsystem:"; echo "$hits"; status=1
fi
exit $status
