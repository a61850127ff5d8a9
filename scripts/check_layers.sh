#!/bin/bash
# The folders depend one way: core, then settings, startup and terminal,
# then lifetime, then the windows, then app. Inside forms/, common/ comes
# first and start/ last. Fails on any include that points the other way;
# run by the test command, so the order cannot drift.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include, besides itself.
declare -A allowed=(
  [core]=""
  [settings]="core"
  [startup]="core"
  [terminal]="core"
  [lifetime]="core"
  [forms/common]="core settings startup terminal lifetime"
  [forms/Form1]="core settings startup terminal lifetime forms/common"
  [forms/frmAbout]="core settings startup terminal lifetime forms/common"
  [forms/frmSplash]="core settings startup terminal lifetime forms/common"
  [forms/options]="core settings startup terminal lifetime forms/common"
  [forms/frmTip]="core settings startup terminal lifetime forms/common forms/Form1 forms/frmAbout forms/options"
  [forms/start]="core settings startup terminal lifetime forms/common forms/frmSplash forms/frmTip"
  [app]="core settings startup terminal lifetime forms"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file _ target; do
    target=${target#*\"}
    target=${target%%\"*}
    ok=0
    for prefix in "$folder" ${allowed[$folder]}; do
      case $target in "$prefix"/*) ok=1 ;; esac
    done
    if [ "$ok" = 0 ]; then
      echo "$file includes $target, which $folder may not depend on" >&2
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' "$folder" || true)
done
# Every folder is known here, so a new one is placed on purpose.
for dir in */ forms/*/; do
  dir=${dir%/}
  if grep -rqs --include='*.cpp' . "$dir" 2>/dev/null && [ -z "${allowed[$dir]+x}" ]; then
    case $dir in forms|tests|bench|packaging|build*|docs|resources|scripts) ;; *)
      echo "$dir: not placed in scripts/check_layers.sh" >&2; status=1 ;; esac
  fi
done
[ "$status" = 0 ] && echo "layers: every include points down"
exit "$status"
