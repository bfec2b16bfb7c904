# Turns a text file into a C++ source file holding its bytes, so that the text
# stays a plain file in the source tree and the program carries it inside.
#
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<name> -P embedtext.cmake
#
# The generated file defines `std::string_view <name>()`, returning the bytes
# exactly as they are in the file (no terminator counted, no conversion).

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# 0x.. for each byte, a line break after every 16.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time. Do not edit.\n"
"#include <cstddef>\n"
"#include <string_view>\n\n"
"namespace {\n"
"constexpr unsigned char kBytes[${byte_count} + 1] = {\n    ${bytes}0x00};\n"
"}  // namespace\n\n"
"std::string_view ${FUNCTION}() {\n"
"    return std::string_view(reinterpret_cast<const char*>(kBytes), ${byte_count});\n"
"}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
