# Turns one file into a C++ source with a byte array and its size, at build time.
# Inputs: IN (file), OUT (generated .cpp), NAME (array name), SUMS (sha256sum-style list
# of known-good files; the build stops when the file is not listed with that digest).
if(NOT EXISTS "${IN}")
  message(FATAL_ERROR "embed_binary: ${IN} does not exist")
endif()
get_filename_component(base "${IN}" NAME)
file(SHA256 "${IN}" digest)
file(STRINGS "${SUMS}" known REGEX "^[0-9a-f]+ +\\*?${base}$")
if(NOT known)
  message(FATAL_ERROR "embed_binary: ${base} has no known-good digest in ${SUMS}")
endif()
string(REGEX MATCH "^[0-9a-f]+" expected "${known}")
if(NOT digest STREQUAL expected)
  message(FATAL_ERROR "embed_binary: ${base} differs from its known-good digest (${digest} != ${expected})")
endif()
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}.tmp"
"// Generated from ${base}; do not edit.\n#include <cstdint>\n\n"
"extern const unsigned char ${NAME}[];\nextern const std::uint32_t ${NAME}_size;\n\n"
"alignas(8) const unsigned char ${NAME}[] = {\n${bytes}};\n"
"const std::uint32_t ${NAME}_size = ${size}u;\n")
file(RENAME "${OUT}.tmp" "${OUT}")
