# Compiles the questionnaire specification NAME.SPC of the demo installation
# DEMO into NAME.VQ there, with the program's own compiler (VALQUES): in a
# scratch copy SCRATCH of the installation without its user register (so
# that nobody signs on), with NAME made a job of its own for the compilation.
#   cmake -DZQ=<zq> -DDEMO=<demo dir> -DSCRATCH=<dir> -DNAME=<name> -P questionnaire.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(COPY ${DEMO}/ DESTINATION ${SCRATCH})
file(REMOVE ${SCRATCH}/DEFAULT.BND ${SCRATCH}/RESTORE.BND ${SCRATCH}/${NAME}.VQ)
file(COPY_FILE ${DEMO}/DEMO.CFG ${SCRATCH}/${NAME}.CFG)
file(WRITE ${SCRATCH}/COMPILE.CMD "JOB ${NAME}\nVALQUES NOLIST\n")
execute_process(COMMAND ${ZQ} P ${SCRATCH}/ MENU:COMPILE.CMD
  INPUT_FILE /dev/null OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${SCRATCH}/${NAME}.VQ)
  message(FATAL_ERROR "${NAME}.SPC does not compile (status ${status}):\n${out}")
endif()
file(COPY_FILE ${SCRATCH}/${NAME}.VQ ${DEMO}/${NAME}.VQ)
file(REMOVE_RECURSE ${SCRATCH})
