#!/bin/sh
# check.sh SOURCE_DIR WORK_DIR -- the catalogue against the code: po/ja.po passes
# msgfmt --check, po/zopdic.pot holds every message that the sources mark (as
# scripts/update-po.sh extracts them), and each po/LANG.po translates every message of
# the template. Exit 77 (skipped) without gettext's tools.
set -eu
src=$1 work=$2
for tool in msgfmt xgettext msgcmp; do
  command -v "$tool" >/dev/null || { echo "skipped: needs $tool (Debian's gettext)"; exit 77; }
done
mkdir -p "$work"
cd "$src"
status=0
for po in po/*.po; do
  msgfmt --check -o /dev/null "$po" || status=1
  # Every message of the template, translated.
  msgcmp "$po" po/zopdic.pot || { echo "$po: untranslated or missing messages (above)"; status=1; }
done
files=$(find tools web -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
# shellcheck disable=SC2086
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=N_ --keyword=NP_:1,2 \
  --package-name=zopdic --msgid-bugs-address= -o "$work/code.pot" $files
xgettext --language=JavaScript --from-code=UTF-8 --keyword= --keyword=N_ --join-existing \
  -o "$work/code.pot" web/zop.js
# Every message of the code, in the template.
msgcmp --use-untranslated po/zopdic.pot "$work/code.pot" ||
  { echo "po/zopdic.pot lacks messages of the code (above): run scripts/update-po.sh"; status=1; }
exit $status
