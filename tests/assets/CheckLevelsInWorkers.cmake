# `vantor check-levels` on every core prints what one process prints: cmake -DVANTOR=path -P.
execute_process(COMMAND ${VANTOR} check-levels --workers 4 OUTPUT_VARIABLE parallel
                RESULT_VARIABLE parallelExit)
execute_process(COMMAND ${VANTOR} check-levels --workers 1 OUTPUT_VARIABLE serial
                RESULT_VARIABLE serialExit)
if(NOT parallelExit EQUAL serialExit)
  message(FATAL_ERROR "exit ${parallelExit} in workers, ${serialExit} in one process")
endif()
if(NOT parallel STREQUAL serial)
  message(FATAL_ERROR "the workers' lines differ from one process's:\n${parallel}\n---\n${serial}")
endif()
