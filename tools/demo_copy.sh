#!/usr/bin/env bash
# Refreshes a run copy of the demo installation from the one the build made:
#   tools/demo_copy.sh <build>/demo <build>/run
# The system's own files (the message file, the error texts, the layout
# table, the key names, the installation's default settings and the menus)
# are copied afresh each time, so that the copy runs what the build made;
# every other file (the job's configuration with its table specifications,
# the sample, the specification, the user register, the printer files, the
# environment files, command files) is the user's once copied and is copied
# only when the run copy has none.
set -euo pipefail
demo=${1:?usage: demo_copy.sh <demo> <run>}
run=${2:?usage: demo_copy.sh <demo> <run>}
system_files=(ZQMSG.BIN ZQERR.DOC ZQSPEC.BIN 'ZQ$SYS.VAR' DEFAULT.SRF ZQ.MNU)
mkdir -p "$run"
for f in "${system_files[@]}"; do
  if [ -e "$demo/$f" ]; then cp -f "$demo/$f" "$run/$f"; fi
done
cp -rn "$demo/." "$run/"
