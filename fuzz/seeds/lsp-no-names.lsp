#ZopDic 1.00
# A small dictionary without problems: every kind of tag, a continued line,
# escapes and a fixed tag that refers to another fixed tag.
*Main
$Hero $Verb.\n
$Hero、$Place$Digit\@0回目の旅。\n
+Herb.\n
$Hero、$Place$Digit\@0回目の旅。\n
+Hero
勇者$Name
旅人$Name
+Name
タロウ
ハナコ
-Verb
笑う
歌う \
長い歌を
*o
勇者$Name
旅人$Name
+Name
タロウ
ハナコ
-Verb
笑う
歌う \
長い歌を
*Place
森
海
-Digi\udc002
