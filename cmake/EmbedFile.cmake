# Writes a C++ source holding the bytes of one file as an array (cmake -P with IN, OUT,
# NAME): data the programs carry without reading it from an installed folder.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; edit that file.\n#include <cstddef>\nnamespace cv {\n"
  "extern const unsigned char ${NAME}[] = {\n${bytes}0};\n"
  "extern const size_t ${NAME}Size = ${size};\n}  // namespace cv\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
