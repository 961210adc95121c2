# Helpers shared by every folder of the suite.
#
# Test programs: ./test on a fresh two-core machine with an empty compiler
# cache must stay within 40 minutes, build and tests together
# (scripts/time-test measures it). So, for a new test or test program:
# - Put new test sources into an existing test program where they fit; a
#   new program costs a link and its own process starts.
# - Make test programs with suite_test: it gives them the precompiled
#   GoogleTest headers (they need nothing else for it), the quick
#   optimisation of test sources and the symbol index check, built once.
# - Link the product libraries; list no product source (compiler/,
#   common/, ide/, ...) in a test program's SOURCES. A sanitizer test may
#   compile the one or two product sources it checks; product code that
#   more than one sanitizer test needs is an object library of
#   suite_sanitized_objects, compiled once in that mode and linked by each
#   (the compiler's: lusk_<folder>_asan, in tests/CMakeLists.txt).
# - A helper that several test programs use (a rig, a fixture) is a static
#   library of its folder that they link, not a source each one compiles.
# - A test case over ~5 s needs a reason; many cases of one table that each
#   start gpsim or a compile belong in one program run where the rig allows.
# - Each process start counts (a Vixc compile or a gcc build costs more
#   than the work it does): a test of many programs checked against gcc
#   works their values out ahead in one host build
#   (acceptance::ComputeAheadOnHost; a source is built once per process
#   anyway), and a test about the generated code compiles through the
#   library's COMPILE (Route::Library); Vixc stays where the test is about
#   the program.
# - The sources of a test program or helper library are compiled in unity
#   batches (suite_test_unity_builds below): several files form one
#   translation unit, each seeing what the files before it declared. So a
#   file-local name (a helper in an unnamed namespace, a static function)
#   is unique within its test program, also where the parameters differ (a
#   helper that two files need is one function in the folder's shared
#   support header); a macro a source defines is #undef'd at its end; and a
#   using-directive or using-declaration at namespace level reaches the
#   files after it, so a file's own helpers take names that the namespaces
#   its neighbours open do not declare (or the directive goes into the
#   function that needs it). A product source a test compiles stays out of
#   the batches.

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

# suite_sanitized_objects(<target> SOURCES ... [INCLUDES ...] [LIBS ...]
#                         [OPTIONS ...] [BESIDE_PRODUCT])
# Product sources compiled once under AddressSanitizer and UBSan, as an
# object library that every sanitizer test needing them links; at -O1, the
# sanitizers' own advice (a third quicker to compile than -O2). LIBS give
# the include folders and definitions the sources need (and are linked
# plain); OPTIONS are compile options of their own (such as
# -fno-sanitize-recover=undefined). BESIDE_PRODUCT: tests link these objects beside the product
# library that holds the same sources, which keeps them out of its unity
# batches (suite_keep_alone_in_product).
function(suite_sanitized_objects target)
  cmake_parse_arguments(ARG "BESIDE_PRODUCT" "" "SOURCES;INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${target} OBJECT ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${ARG_INCLUDES})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -O1 -fsanitize=address,undefined -fno-omit-frame-pointer ${ARG_OPTIONS})
  set_property(TARGET ${target} PROPERTY SUITE_PRODUCT_SOURCES_ONLY ON)
  if(ARG_BESIDE_PRODUCT)
    suite_keep_alone_in_product(${ARG_SOURCES})
  endif()
endfunction()

# The tests' own sources are optimised for a quick compile: their work is
# done in the libraries they call (the simulators and the oracles' rigs are
# libraries, built like the product). BUILD_TYPE=Debug leaves them as
# they are.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(SUITE_TEST_OPTIMIZE "")
else()
  set(SUITE_TEST_OPTIMIZE -Og)
endif()
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
string(REGEX MATCH "-O[^ ]*" SUITE_PRODUCT_OPTIMIZE "${CMAKE_CXX_FLAGS_${build_type}}")

# Sources are compiled together in unity batches of this many files: the
# headers they share (GoogleTest, Qt, the standard library, ours) are read
# once per batch instead of once per file.
set(SUITE_UNITY_BATCH 8)

# suite_test_unity_builds(<folder>): every target the folder and its
# subfolders make compiles its sources in unity batches; sources from
# outside tests/ (a product source a sanitizer test compiles with options
# of its own) each stay a compile of their own, except in an object library
# of suite_sanitized_objects, whose product sources batch as the product's
# do. Called once the folders have made their targets.
function(suite_test_unity_builds folder)
  suite_collect_build_targets(${folder} targets)
  foreach(target ${targets})
    suite_test_unity_build(${target})
  endforeach()
endfunction()

function(suite_test_unity_build target)
  suite_target_sources(${target} sources)
  get_target_property(product_only ${target} SUITE_PRODUCT_SOURCES_ONLY)
  if(product_only)
    suite_unity_alone_of("${sources}" sources)
  else()
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/")
    suite_keep_alone_in_product(${sources})
  endif()
  suite_unity_build(${target} ${sources})
endfunction()

# suite_keep_alone_in_product(<source>...): product sources a test compiles
# itself stay out of the unity batches of the product libraries that hold
# them too: the test links those libraries, and a batch would bring a
# second definition of everything the source defines.
function(suite_keep_alone_in_product)
  foreach(path ${ARGN})
    get_property(owners GLOBAL PROPERTY "suite_product_target:${path}")
    foreach(owner ${owners})
      set_source_files_properties(${path} TARGET_DIRECTORY ${owner} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endforeach()
endfunction()

# suite_unity_build(<target> [<source>...]): the target compiles in unity
# batches; the sources listed (absolute paths) each stay a compile of their
# own.
function(suite_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${SUITE_UNITY_BATCH})
  # GCC's warning of a type from an unnamed namespace used in an included
  # file meets every source of a batch (each one is included).
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  foreach(path ${ARGN})
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# suite_target_sources(<target> <out>): the target's sources as absolute
# paths, generator expressions left out.
function(suite_target_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths "")
  foreach(source ${sources})
    if(NOT source MATCHES "^\\$<")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      list(APPEND paths ${path})
    endif()
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# suite_product_unity_builds(<folder>...): the product's libraries and
# programs compile their sources in unity batches too (a source alone costs
# its headers once more; a batch of eight compiles in about a third of the
# time its sources take apart). scripts/unity-alone names the sources whose
# own names could reach a neighbour in a batch (a file-local name another
# source or a header also has, a macro left defined, a using-directive or
# a clashing using-declaration at file level); those compile alone. Without universal-ctags every source compiles alone.
function(suite_product_unity_builds)
  set(targets "")
  foreach(folder ${ARGN})
    suite_collect_build_targets(${folder} folder_targets)
    list(APPEND targets ${folder_targets})
  endforeach()
  set(lines "")
  foreach(target ${targets})
    suite_target_sources(${target} sources)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    foreach(path ${sources})
      string(APPEND lines "${target}\t${path}\n")
      set_property(GLOBAL APPEND PROPERTY "suite_product_target:${path}" ${target})
    endforeach()
  endforeach()
  set(listing ${CMAKE_BINARY_DIR}/unity-sources.txt)
  file(WRITE ${listing} "${lines}")
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE header_folders)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/unity-alone ${listing} ${header_folders}
    RESULT_VARIABLE status OUTPUT_VARIABLE alone OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(STATUS "Product sources compile one by one (scripts/unity-alone: ${status})")
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/unity-alone.txt "${alone}\n")
  string(REPLACE "\n" ";" alone "${alone}")
  set_property(GLOBAL PROPERTY SUITE_UNITY_ALONE "${alone}")
  set_property(GLOBAL PROPERTY SUITE_UNITY_CHECKED ON)
  set_property(GLOBAL PROPERTY SUITE_UNITY_FOLDERS ${header_folders})
  foreach(target ${targets})
    suite_target_sources(${target} sources)
    suite_unity_alone_of("${sources}" keep)
    suite_unity_build(${target} ${keep})
  endforeach()
endfunction()

# suite_unity_alone_of(<sources> <out>): those of the product sources that
# compile alone; all of them when scripts/unity-alone could not check.
function(suite_unity_alone_of sources out)
  get_property(checked GLOBAL PROPERTY SUITE_UNITY_CHECKED)
  get_property(alone GLOBAL PROPERTY SUITE_UNITY_ALONE)
  set(keep "")
  foreach(path ${sources})
    if(NOT checked OR path IN_LIST alone)
      list(APPEND keep ${path})
    endif()
  endforeach()
  set(${out} ${keep} PARENT_SCOPE)
endfunction()

# suite_collect_build_targets(<folder> <out>): the compiled targets of the
# folder and its subfolders.
function(suite_collect_build_targets folder out)
  set(found "")
  get_directory_property(targets DIRECTORY ${folder} BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_directory_property(subfolders DIRECTORY ${folder} SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    suite_collect_build_targets(${subfolder} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# suite_test(<target> SOURCES ... LIBS ... [ENV k=v ...])
# A GoogleTest program under build/tests, its cases registered with CTest.
# Every compile a test makes checks the compiler's symbol index against a
# scan of the whole table (tests/support/symbol_index_check.cpp). The
# test's sources get the precompiled GoogleTest headers (unless the
# folder builds the target under a sanitizer) and the quick optimisation;
# sources from outside tests/ get neither.
function(suite_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_TEST_DIR})
  target_link_libraries(${target} PRIVATE test_symbol_index_check ${ARG_LIBS}
    GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}"
    SUITE_ROOT_DIR="${SUITE_ROOT}")
  # Qt's targets compile their users with -fPIC; every test program does,
  # so that all can take the same precompiled headers. The quick
  # optimisation is the target's (a source with options of its own would
  # leave its unity batch); the product's sources take back the build's.
  target_compile_options(${target} PRIVATE -fPIC ${SUITE_TEST_OPTIMIZE})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL suite_test_choose_pch [[${target}]])")
  foreach(source ${ARG_SOURCES})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT path MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
        COMPILE_OPTIONS "${SUITE_PRODUCT_OPTIMIZE}")
    endif()
  endforeach()
  # The environment reaches the tests through env as their runner:
  # gtest_discover_tests hands its PROPERTIES on one element at a time, so
  # an ENVIRONMENT list would keep its first entry only.
  set(runner env QT_QPA_PLATFORM=offscreen ${ARG_ENV})
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED installation_root)
endfunction()

# The precompiled headers, once the test's folder has set its options: a
# test built under a sanitizer compiles without them, as the headers carry
# the instrumentation of the build that made them; the product sources it
# compiles take -O1, the sanitizers' own advice.
function(suite_test_choose_pch target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(NOT options MATCHES "-fsanitize=")
    target_precompile_headers(${target} REUSE_FROM test_pch)
    return()
  endif()
  suite_target_sources(${target} sources)
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/")
  if(sources)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -O1)
  endif()
endfunction()

# suite_test_pch(<target>): the precompiled headers the test programs
# reuse, made by a program compiled like them (GCC takes the headers only
# when they were made with the same code model and optimisation).
function(suite_test_pch target)
  add_executable(${target} ${CMAKE_SOURCE_DIR}/tests/support/pch_main.cpp)
  target_link_libraries(${target} PRIVATE GTest::gtest)
  target_compile_options(${target} PRIVATE -fPIC ${SUITE_TEST_OPTIMIZE})
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h>
    <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional>
    <map> <memory> <optional> <random> <regex> <set> <sstream> <string> <vector>)
endfunction()

# suite_qt_pch(<target>): the precompiled Qt headers that the windows'
# libraries and programs reuse (parsing Qt's headers is most of the time
# of compiling a window's source). Made once, by a library compiled like
# the product's; a target whose options differ from it keeps compiling the
# headers itself (GCC takes a precompiled header only when it fits).
function(suite_qt_pch target)
  add_library(${target} OBJECT ${CMAKE_SOURCE_DIR}/cmake/qt_pch.cpp)
  target_link_libraries(${target} PRIVATE Qt6::Widgets)
  target_precompile_headers(${target} PRIVATE
    <QAction> <QApplication> <QButtonGroup> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox>
    <QFormLayout> <QGridLayout> <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel>
    <QLineEdit> <QListWidget> <QMainWindow> <QMenu> <QPainter> <QPlainTextEdit> <QPointer>
    <QPushButton> <QRadioButton> <QScreen> <QSpinBox> <QTabBar> <QTableWidget> <QTimer>
    <QToolBar> <QToolButton> <QVBoxLayout> <QWidget>
    <functional> <map> <memory> <string> <vector>)
endfunction()

# suite_use_qt_pch(<pch target> <folder>...): every C++ target of the
# folders and their subfolders that links Qt's widgets itself takes the
# precompiled Qt headers.
function(suite_use_qt_pch pch)
  foreach(dir ${ARGN})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" AND "Qt6::Widgets" IN_LIST libs)
        target_precompile_headers(${target} REUSE_FROM ${pch})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    if(subdirs)
      suite_use_qt_pch(${pch} ${subdirs})
    endif()
  endforeach()
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt. A
# subfolder without one only groups others (tests/compiler, tests/ide): its
# own subfolders are added the same way.
function(suite_add_subfolders)
  suite_add_subfolders_of(${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(suite_add_subfolders_of parent)
  file(GLOB subdirs LIST_DIRECTORIES true ${parent}/*)
  list(SORT subdirs)
  foreach(dir ${subdirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    elseif(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    else()
      suite_add_subfolders_of(${dir})
    endif()
  endforeach()
endfunction()
