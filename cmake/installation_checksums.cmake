# The checksums of what the build writes into the installation root from
# data/devices: the device database and the device header files.
#   MODE=record: the build writes them to LIST after making the files.
#   MODE=check: CTest, after every other test, compares the installation
#   root with LIST; a file a test changed, added or removed fails it (tests
#   work on copies).
#   cmake -DMODE=record|check -DSUITE_ROOT=... -DLIST=... -P installation_checksums.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE ${SUITE_ROOT} ${SUITE_ROOT}/devices4.dat ${SUITE_ROOT}/Devices/*)
list(SORT files)
set(sums "")
foreach(name ${files})
  file(SHA256 ${SUITE_ROOT}/${name} sum)
  string(APPEND sums "${sum} ${name}\n")
endforeach()
if(MODE STREQUAL "record")
  file(WRITE ${LIST} "${sums}")
  return()
endif()
file(READ ${LIST} recorded)
if(NOT recorded STREQUAL sums)
  string(REPLACE "\n" ";" recorded_lines "${recorded}")
  string(REPLACE "\n" ";" now_lines "${sums}")
  set(changed "")
  foreach(line ${recorded_lines} ${now_lines})
    list(FIND recorded_lines "${line}" in_recorded)
    list(FIND now_lines "${line}" in_now)
    if(in_recorded EQUAL -1 OR in_now EQUAL -1)
      string(REGEX REPLACE "^[0-9a-f]+ " "" name "${line}")
      list(APPEND changed ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES changed)
  message(FATAL_ERROR "The test run changed the installation root ${SUITE_ROOT}: ${changed}")
endif()
