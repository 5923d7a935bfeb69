# vantor_library(NAME SOURCES ... DEPS ...): a layer library with the repo root on its include path.
# With HEADERS instead of SOURCES it is header-only: an interface target that lower areas can
# link without linking the area's compiled code (and its dependencies).
function(vantor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    add_library(${name} INTERFACE ${ARG_HEADERS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # Coverage counters for the fuzz targets to steer by. Programs that do not link libFuzzer get
  # the sanitizer runtime's no-op hooks, so the tests of the same build keep working.
  if(VANTOR_BUILD_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# vantor_test(NAME SOURCES ... DEPS ...): a GoogleTest program whose cases CTest runs one by one,
# so process-wide state never leaks from one case into the next. The default data directory is
# one of the build's, so a case that names none never touches a player's progress.
function(vantor_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
                       ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home")
endfunction()

# Adds the listed subdirectories. The list is the folder's table of contents: a listed folder
# that is missing, or a folder with a CMakeLists.txt that is not listed (nor added from the top
# level), stops the configuration, so no area is built or skipped by accident. List a new
# folder once it has its CMakeLists.txt.
function(vantor_subdirectories)
  foreach(dir ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: '${dir}' is listed in "
                          "vantor_subdirectories but has no CMakeLists.txt")
    endif()
  endforeach()
  get_property(from_top DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${entry})
    if(EXISTS ${path}/CMakeLists.txt AND NOT entry IN_LIST ARGN AND NOT path IN_LIST from_top)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: '${entry}' has a CMakeLists.txt but is "
                          "not listed in vantor_subdirectories")
    endif()
  endforeach()
  foreach(dir ${ARGN})
    add_subdirectory(${dir})
  endforeach()
endfunction()
