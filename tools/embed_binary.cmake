# Writes a C++ source that holds a binary file's bytes, for programs the
# shell carries inside itself (the DOS programs it gives an emulator).
# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=function -DHEADER=include -P embed_binary.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
  "// Made by the build from ${INPUT}; not to be edited.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace {\n"
  "const unsigned char kBytes[${size}] = {\n    ${bytes}\n};\n"
  "}  // namespace\n\n"
  "std::string_view ${NAME}() {\n"
  "  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n"
  "}\n")
