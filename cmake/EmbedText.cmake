# Writes INPUT's bytes into OUTPUT as a C++ array named NAME (namespace
# torix), so the program carries the file instead of reading it at run time.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P EmbedText.cmake
file(READ "${INPUT}" _hex HEX)
string(LENGTH "${_hex}" _digits)
math(EXPR _size "${_digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," _bytes "${_hex}")
string(REPEAT "'[^']*'," 24 _line)
string(REGEX REPLACE "(${_line})" "\\1\n" _bytes "${_bytes}")
get_filename_component(_source "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Made at build time from ${_source}; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace torix {\n"
  "extern const char ${NAME}[];\n"
  "extern const std::size_t ${NAME}Size;\n"
  "const char ${NAME}[] = {\n${_bytes}'\\0'};\n"
  "const std::size_t ${NAME}Size = ${_size};\n"
  "}  // namespace torix\n")
# An unchanged copy keeps its time stamp, so nothing is compiled again.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
