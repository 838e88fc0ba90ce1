# Joins the files INPUTS (a list) into OUT.
file(WRITE ${OUT} "")
foreach(f ${INPUTS})
  file(READ ${f} text)
  file(APPEND ${OUT} "${text}")
endforeach()
