#!/bin/sh
# Every shipped translation is complete: lupdate, run over the sources the interface's texts
# are marked in, finds no text that a .ts file lacks, no entry left unfinished or empty, and
# none that the sources no longer have. The .ts files themselves are not touched: lupdate
# works on copies.
#
# Usage: translations_complete_test.sh LUPDATE TS_FILE... -- SOURCE...
set -eu

lupdate=$1
shift
ts_files=""
while [ "$1" != "--" ]; do
    ts_files="$ts_files $1"
    shift
done
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for ts in $ts_files; do
    copy="$work/$(basename "$ts")"
    cp "$ts" "$copy"
    "$lupdate" -silent -locations none "$@" -ts "$copy"
    # An entry lupdate adds for a text the file lacked is unfinished as well.
    if grep -q 'type="unfinished"\|type="vanished"\|type="obsolete"\|<translation></translation>' \
        "$copy"; then
        echo "$(basename "$ts"): entries missing, unfinished or no longer in the sources" \
            "(run the halvik_ui_lupdate target and translate them):"
        grep -B4 'type="unfinished"\|type="vanished"\|type="obsolete"\|<translation></translation>' \
            "$copy" | grep '<source>' | sed 's/^ */    /'
        failed=1
    fi
done
exit $failed
