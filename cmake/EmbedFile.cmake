# Turns a file into a C++ source that holds its bytes, so the program carries
# the file without reading it at run time.
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DFUNCTION=<name> -P EmbedFile.cmake
# The source defines `std::string_view qs::<name>()` over the exact bytes.
# The output is rewritten only when its text changes, so an unchanged input
# never triggers a rebuild of what depends on it.
if(NOT INPUT OR NOT OUTPUT OR NOT FUNCTION)
  message(FATAL_ERROR "EmbedFile.cmake needs INPUT, OUTPUT and FUNCTION")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes to a line (CMake's expressions have no repeat count).
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteenBytes)
string(REGEX REPLACE "(${sixteenBytes})" "\\1\n    " bytes "${bytes}")

# A trailing zero keeps the array non-empty for an empty input; it is not
# part of the returned view.
set(text "// Generated from ${INPUT} by EmbedFile.cmake. Do not edit.
#include <cstddef>
#include <string_view>

namespace qs {
namespace {
const unsigned char kEmbeddedBytes[] = {
    ${bytes}0x00};
}  // namespace

std::string_view ${FUNCTION}() {
    return std::string_view(reinterpret_cast<const char*>(kEmbeddedBytes), ${size});
}
}  // namespace qs
")

file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
