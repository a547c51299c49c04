#!/bin/sh
# The AppStream metainfo as software centres and Debian's tooling read it: appstreamcli's
# validation, pedantic and offline, finds nothing.
#   validate_metainfo.sh FILE...
command -v appstreamcli >/dev/null || {
  echo "appstreamcli is not installed (scripts/deps.sh installs it)"
  exit 1
}
out=$(appstreamcli validate --no-net --pedantic --no-color "$@" 2>&1) || {
  printf '%s\n' "$out"
  exit 1
}
