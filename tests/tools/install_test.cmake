cmake_minimum_required(VERSION 3.25)
# Runs as `cmake -P`: installs the build into WORK_DIR/prefix and builds and runs
# the host of HOST_DIR against it with pkg-config and with find_package.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

# The hosts run in the sample's folder and name it briefly: the library opens
# names of at most 79 characters.
function(run_host)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}/prefix/share/tallycal
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
foreach(f lib/libtallycal.so lib/libtallycal.so.1 include/tallycal.h bin/tallycal
          share/tallycal/sample.cal lib/pkgconfig/tallycal.pc lib/cmake/tallycal/tallycalConfig.cmake
          share/tallycal/sample.toml share/man/man1/tallycal.1 share/man/man5/tallycal-source.5
          share/bash-completion/completions/tallycal lib/libtallycal_engine.so
          lib/libtallycal_engine.so.1 include/tallycal_engine.h lib/pkgconfig/tallycal_engine.pc
          lib/cmake/tallycal_engine/tallycal_engineConfig.cmake
          share/tallycal/calendars/GB-EAW.toml share/tallycal/calendars/DE.toml
          share/tallycal/calendars/US.toml)
  if(NOT f IN_LIST installed)
    message(FATAL_ERROR "not installed: ${f}; installed: ${installed}")
  endif()
endforeach()
# The shipped calendars without the peer comparisons beside them in the source.
if(installed MATCHES "share/tallycal/calendars/[^;]*\\.peers\\.toml")
  message(FATAL_ERROR "peer files installed: ${installed}")
endif()
set(sample sample.cal)

# The installed tool finds its library and its sample calendar on its own, and
# names the sample it uses (without "..").
run(${CMAKE_COMMAND} -E env --unset=TALLYCAL_FILE ${prefix}/bin/tallycal add 2024-12-20 5)
if(NOT run_out STREQUAL "2024-12-31\n")
  message(FATAL_ERROR "installed tallycal printed '${run_out}'")
endif()
file(REAL_PATH ${prefix}/share/tallycal/sample.cal installed_sample)
set(note "tallycal: warning: no --file and no TALLYCAL_FILE: using the sample calendar ")
if(NOT run_err STREQUAL "${note}${installed_sample}\n")
  message(FATAL_ERROR "installed tallycal warned '${run_err}'")
endif()

# pkg-config
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
# The engine's module names its own library beside the same include folder.
run(pkg-config --libs tallycal_engine)
if(NOT run_out MATCHES "-ltallycal_engine")
  message(FATAL_ERROR "pkg-config tallycal_engine gave '${run_out}'")
endif()
run(pkg-config --cflags tallycal)
string(STRIP "${run_out}" cflags)
run(pkg-config --libs tallycal)
string(STRIP "${run_out}" libs)
separate_arguments(cflags UNIX_COMMAND "${cflags} ${C_FLAGS}")
separate_arguments(libs UNIX_COMMAND "${libs} ${LINK_FLAGS}")
run(${C_COMPILER} ${cflags} -c ${HOST_DIR}/host.c -o ${WORK_DIR}/host.o)
run(${CXX_COMPILER} ${WORK_DIR}/host.o ${libs} -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/host-pc)
run_host(${WORK_DIR}/host-pc ${sample})
if(NOT run_out STREQUAL "2024-12-31\n")
  message(FATAL_ERROR "pkg-config host printed '${run_out}'")
endif()

# find_package
run(${CMAKE_COMMAND} -S ${HOST_DIR} -B ${WORK_DIR}/host-build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host-build)
run_host(${WORK_DIR}/host-build/host ${sample})
if(NOT run_out STREQUAL "2024-12-31\n")
  message(FATAL_ERROR "find_package host printed '${run_out}'")
endif()

# Moved elsewhere, the installed tool still finds its library (RUNPATH
# $ORIGIN/../lib) and its sample calendar, with no LD_LIBRARY_PATH.
set(moved ${WORK_DIR}/moved)
file(RENAME ${prefix} ${moved})
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${moved}/bin/tallycal is-workday 2024-12-27)
if(NOT run_out STREQUAL "yes\n")
  message(FATAL_ERROR "moved tallycal printed '${run_out}'")
endif()

# ... and its shipped calendars, with no clone and no TALLYCAL_CALENDARS.
set(no_clone ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH --unset=TALLYCAL_CALENDARS)
run(${no_clone} ${moved}/bin/tallycal calendar list)
if(NOT run_out MATCHES "(^|\n)GB-EAW +[^\n]+ 1995-2060 ")
  message(FATAL_ERROR "moved tallycal calendar list printed '${run_out}'")
endif()
run(${no_clone} ${moved}/bin/tallycal holidays --shipped GB-EAW 2024)
if(NOT run_out MATCHES "^2024-01-01 Mon [^\n]+\n(.*\n)?2024-12-26 Thu [^\n]+\n$")
  message(FATAL_ERROR "moved tallycal holidays printed '${run_out}'")
endif()
run(${no_clone} ${moved}/bin/tallycal calendar view --shipped GB-EAW 2024-12)
if(NOT run_out MATCHES "December 2024\n.*23 24 25\\*26\\*27 28\\.29\\.\n")
  message(FATAL_ERROR "moved tallycal calendar view printed '${run_out}'")
endif()
run(${no_clone} ${moved}/bin/tallycal add -s GB-EAW 2024-12-24 1)
if(NOT run_out STREQUAL "2024-12-27\n")
  message(FATAL_ERROR "moved tallycal add -s printed '${run_out}'")
endif()
message(STATUS "install test passed")
