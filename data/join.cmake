# Joins the files INPUTS (names separated by '|') into OUT. A file whose last
# line has no line end gets one, so that the next file's first line stays a
# line of its own.
string(REPLACE "|" ";" inputs "${INPUTS}")
file(WRITE ${OUT} "")
foreach(f ${inputs})
  file(READ ${f} text)
  if(NOT text STREQUAL "" AND NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  file(APPEND ${OUT} "${text}")
endforeach()
