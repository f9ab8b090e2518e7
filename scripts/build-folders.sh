# shellcheck shell=bash
# Sourced by scripts/test.sh and scripts/hardening.sh: what a build and its tests leave behind
# stays in the build folder, as the run's build keeps to build-run/.

# Runs a build command with ccache's cache and temporary files in DIR/ccache, not in the home or
# the runtime folder (given a runtime folder, ccache makes a folder there whatever its settings
# say: the build gets none). A cache the user named in CCACHE_DIR is theirs, and is used instead.
building() {  # dir command…
  local dir=$1
  shift
  if [ -n "${CCACHE_DIR:-}" ]; then
    env -u XDG_RUNTIME_DIR "$@"
  else
    env -u XDG_RUNTIME_DIR -u CCACHE_CONFIGPATH CCACHE_DIR="$(realpath -m "$dir")/ccache" "$@"
  fi
}

# The test programs' temporary folder: DIR/tmp, emptied. Their sockets are made in it, and a
# socket's path holds at most 107 bytes: from a checkout too deep for that, the system's folder.
test_tmpdir() {  # dir
  local tmp
  tmp="$(realpath -m "$1")/tmp"
  if [ ${#tmp} -gt 60 ]; then
    echo "${TMPDIR:-/tmp}"
    return
  fi
  rm -rf "$tmp"
  mkdir -p "$tmp"
  echo "$tmp"
}
