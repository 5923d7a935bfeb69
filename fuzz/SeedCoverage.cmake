# cmake -DFUZZ_TARGET=... -DCORPUS=... -DMIN_EDGES=... -P SeedCoverage.cmake
# Runs a fuzz target over its seed corpus without mutating (the corpus is only read) and fails
# when the target reports fewer edges than MIN_EDGES, or when any seed fails.
if(NOT EXISTS ${FUZZ_TARGET})
  message(FATAL_ERROR "${FUZZ_TARGET} is not built")
endif()
execute_process(COMMAND ${FUZZ_TARGET} -runs=0 ${CORPUS}
                RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZ_TARGET} failed on its seed corpus:\n${log}")
endif()
string(REGEX MATCH "INITED cov: ([0-9]+)" inited "${log}")
if(NOT inited)
  message(FATAL_ERROR "${FUZZ_TARGET} printed no coverage:\n${log}")
endif()
set(edges ${CMAKE_MATCH_1})
message(STATUS "${FUZZ_TARGET}: ${edges} edges from the seed corpus (at least ${MIN_EDGES})")
if(edges LESS MIN_EDGES)
  message(FATAL_ERROR "${edges} edges from the seed corpus, fewer than ${MIN_EDGES}: the code "
                      "under test is not instrumented, or the seeds no longer reach it")
endif()
