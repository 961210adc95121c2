# Helpers shared by every folder of the suite.

# suite_library(<target> <file name> SOURCES ... LIBS ...)
# A shared library of the installation: dll/<file name>.so, exports only
# what is marked with SUITE_EXPORT.
function(suite_library target file_name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${file_name} SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${SUITE_DLL_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()

# suite_program(<target> <file name> SOURCES ... LIBS ...)
# A program at the installation root.
function(suite_program target file_name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file_name} RUNTIME_OUTPUT_DIRECTORY ${SUITE_ROOT})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()

# suite_test(<target> SOURCES ... LIBS ... [ENV k=v ...])
# A GoogleTest program under build/tests, its cases registered with CTest.
# Every compile a test makes checks the compiler's symbol index against a
# scan of the whole table (tests/support/symbol_index_check.cpp).
function(suite_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/symbol_index_check.cpp)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_TEST_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}"
    SUITE_ROOT_DIR="${SUITE_ROOT}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(suite_add_subfolders)
  file(GLOB subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT subdirs)
  foreach(dir ${subdirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
