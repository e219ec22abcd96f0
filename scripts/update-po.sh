#!/bin/sh
# Writes po/zopdic.pot afresh from the messages that the workbench's sources mark (N_ and
# NP_, in C++ and in the module's JavaScript), and merges it into each po/LANG.po, whose
# new and changed messages are then left for a translator (untranslated, or marked
# fuzzy). Needs xgettext and msgmerge (gettext).
set -eu
cd "$(dirname "$0")/.."
files=$(find tools web -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
# shellcheck disable=SC2086
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=N_ --keyword=NP_:1,2 \
  --add-comments=TRANSLATORS: --no-wrap --sort-by-file --package-name=zopdic \
  --msgid-bugs-address= --copyright-holder= -o po/zopdic.pot $files
# The module's own messages, in its JavaScript.
xgettext --language=JavaScript --from-code=UTF-8 --keyword= --keyword=N_ --join-existing \
  --add-comments=TRANSLATORS: --no-wrap --sort-by-file -o po/zopdic.pot web/zop.js
for po in po/*.po; do
  [ -e "$po" ] || continue
  msgmerge --quiet --update --backup=none --no-wrap "$po" po/zopdic.pot
done
