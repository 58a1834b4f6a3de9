# Writes the bytes of IN as a C++ array NAME (with NAME##Length) into OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR length "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from a form description source by qelto-forms.\n#include <cstdint>\n\n"
     "extern const std::uint8_t ${NAME}[] = {\n${bytes}0};\n"
     "extern const std::uint32_t ${NAME}Length = ${length};\n")
file(RENAME ${OUT}.tmp ${OUT})
