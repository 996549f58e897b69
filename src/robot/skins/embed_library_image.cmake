# cmake -DINPUT=module-file -DOUTPUT=source-file -P embed_library_image.cmake
# Writes a source file that holds the skin module's file image as byte data.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
if(byte_count EQUAL 0)
    message(FATAL_ERROR "the skin module ${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.part" "// Generated from the skin module at build time; do not edit.
#include \"robot/skins/skin.h\"

namespace chenglan {
namespace {

const std::uint8_t LibraryImage[${byte_count}] = {
    ${bytes}
};

} // namespace

std::span<const std::uint8_t> SkinLibraryImage()
{
    return LibraryImage;
}

} // namespace chenglan
")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
