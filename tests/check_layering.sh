#!/usr/bin/env bash
# The layering of the client, checked on every include of the sources:
#   engine -> platform -> shell -> online -> room -> game, lobby, content -> app
# A file may include its own layer and the layers to its left (game, lobby and content are one level and may include
# one another); SDL only in engine/platform/sdl; a layer's library links only libraries of its own level and below. The
# exceptions below are where a type of one layer is, by its
# design, part of the interface of a lower one; each names the file, the header and the reason. A new upward include
# fails here: move the type down, or pass a signal or a hook up (the network manager's signals and currentStageOf
# reach the game controller so).
set -euo pipefail
cd "$1"

# file|included header|why
readonly exceptions=(
  "online/TcbUtil.cpp|room/UserInfo.h|the sign-in queues the local player's name (UserInfo) as the record's first name"
  "shell/UtilExtensions.h|room/RoomRecord.h|the utility extensions read room records"
  "shell/UtilExtensions.h|room/RoomPlayerRecord.h|the utility extensions read room player records"
  "shell/UtilExtensions.cpp|room/UserSharedBooleanMask.h|the utility extensions read the player status flags"
)

rank() {
  case "$1" in
  engine/*) echo 0 ;;
  platform/*) echo 1 ;;
  shell/*) echo 2 ;;
  online/*) echo 3 ;;
  room/*) echo 4 ;;
  game/* | lobby/* | content/*) echo 5 ;;
  app/*) echo 6 ;;
  *) echo -1 ;; # not a client layer (outside libraries, devserver, tests)
  esac
}

status=0
if hits=$(grep -rn --include='*.h' --include='*.cpp' -E '#\s*include\s*[<"]SDL' \
            engine platform shell online room game lobby content app devserver 2>/dev/null |
          grep -v '^engine/platform/sdl/'); then
  echo "SDL included outside engine/platform/sdl:"; echo "$hits"; status=1
fi

allowed() {
  local pair
  for pair in "${exceptions[@]}"; do
    [[ "${pair%%|*}" == "$1" && "$(cut -d'|' -f2 <<<"$pair")" == "$2" ]] && return 0
  done
  return 1
}

while IFS= read -r file; do
  from=$(rank "$file")
  while IFS= read -r header; do
    to=$(rank "$header")
    if (( to > from )) && ! allowed "$file" "$header"; then
      echo "$file includes $header, a layer above its own"
      status=1
    fi
  done < <(grep -Eo '^\s*#\s*include\s*"[a-z_]+/[^"]*"' "$file" | sed -E 's/.*"([^"]*)"/\1/')
done < <(find engine platform shell online room game lobby content app -name '*.h' -o -name '*.cpp' | sort)

# The libraries each layer's CMakeLists.txt links, against the same order: a library above would make a link cycle.
target_rank() {
  case "$1" in
  quibbo_engine_*) echo 0 ;;
  quibbo_platform_*) echo 1 ;;
  quibbo_shell) echo 2 ;;
  quibbo_online) echo 3 ;;
  quibbo_room | quibbo_room_*) echo 4 ;;
  quibbo_game | quibbo_lobby | quibbo_content) echo 5 ;;
  *) echo -1 ;; # the build helpers and outside libraries
  esac
}
while IFS= read -r list; do
  from=$(rank "$list")
  while IFS= read -r target; do
    if (( $(target_rank "$target") > from )); then
      echo "$list links $target, a layer above its own"
      status=1
    fi
  done < <(grep -Eo 'quibbo_[a-z_]+' "$list" | sort -u)
done < <(find engine platform shell online room game lobby content app -name CMakeLists.txt | sort)

# An exception that no longer matches an include is reported, to be dropped from the list.
for pair in "${exceptions[@]}"; do
  file=${pair%%|*}
  header=$(cut -d'|' -f2 <<<"$pair")
  if ! grep -Eq "^\s*#\s*include\s*\"$header\"" "$file" 2>/dev/null; then
    echo "note: stale layering exception: $file no longer includes $header"
  fi
done
exit $status
