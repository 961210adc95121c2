#!/bin/bash
# scripts/time-test on a revision whose build fails: it says so, shows the
# end of the build's output and exits with the build's status. The revision
# is a small repository of its own whose set-up passes and whose build
# fails at once, so the test takes a second.
set -uo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
repo="$work/repo"
mkdir -p "$repo/scripts"
cp "$script" "$repo/scripts/time-test"
printf '#!/bin/bash\nexit 0\n' >"$repo/scripts/setup"
printf '#!/bin/bash\necho "main.cpp:3: error: the build broke here"\nexit 3\n' >"$repo/scripts/build"
chmod +x "$repo/scripts/"*
git -C "$repo" init --quiet
git -C "$repo" -c user.name=t -c user.email=t@t add -A
git -C "$repo" -c user.name=t -c user.email=t@t commit --quiet -m "a build that fails"

# check ARGS...: time-test with ARGS fails with the build's status, says
# so, and shows the build's time and the end of its output.
check() {
  local output status
  output="$(TMPDIR="$work" "$repo/scripts/time-test" "$@" 2>&1)"
  status=$?
  local problem=""
  if [ "$status" -ne 3 ]; then problem="exit status $status, not the build's 3"
  elif ! grep -q "time-test: failed (exit 3)" <<<"$output"; then problem="no word of the failure"
  elif ! grep -q "the build broke here" <<<"$output"; then problem="the build's output is not shown"
  elif ! grep -q "^build: " <<<"$output"; then problem="the build's time is not shown"
  fi
  [ -z "$problem" ] && return 0
  printf 'FAIL (%s): %s\n--- its output:\n%s\n' "$*" "$problem" "$output"
  exit 1
}
check --all-cores
check --cpus 0
echo "time-test shows a failed build's output"
