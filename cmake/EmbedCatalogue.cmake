# Writes OUT, a C++ source that holds the bytes of the .mo file MO as the array
# zopdic::kCatalogue<Language> (LANGUAGE "ja": kCatalogueJa) and its size.
# Run as cmake -DMO=... -DOUT=... -DLANGUAGE=... -P EmbedCatalogue.cmake.
file(READ ${MO} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
string(SUBSTRING ${LANGUAGE} 0 1 first)
string(TOUPPER ${first} first)
string(SUBSTRING ${LANGUAGE} 1 -1 rest)
set(name "kCatalogue${first}${rest}")
file(WRITE ${OUT}
"// The catalogue ${LANGUAGE}.mo, written by cmake/EmbedCatalogue.cmake from msgfmt's output.\n"
"#include <cstddef>\n\n"
"namespace zopdic {\n\n"
"extern const unsigned char ${name}[];\n"
"extern const size_t ${name}Size;\n"
"const unsigned char ${name}[] = {\n    ${bytes}};\n"
"const size_t ${name}Size = ${size};\n\n"
"}  // namespace zopdic\n")
