#!/usr/bin/env bash
# Installs what is missing, builds, and starts Hushdesk on a photo
# (the bundled sample when none is given).
source "$(dirname "$0")/scripts/env.sh"
hd_install
hd_build
photo="${1:-$ROOT/samples/olympus_pen_e-p3_iso1600.jpg}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$BUILD/app/Hushdesk" "$photo"
fi
exec "$BUILD/app/Hushdesk" "$photo"
