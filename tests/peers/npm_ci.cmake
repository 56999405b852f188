# cmake -DSOURCE=tests/peers/npm -DTARGET=BUILD/peers-npm -P npm_ci.cmake
# Installs the pinned npm peer with `npm ci` into TARGET, unless the package.json
# and package-lock.json there are those of SOURCE and node_modules is complete.
foreach(file package.json package-lock.json)
  file(READ ${SOURCE}/${file} want)
  set(have "")
  if(EXISTS ${TARGET}/${file})
    file(READ ${TARGET}/${file} have)
  endif()
  if(NOT have STREQUAL want)
    set(stale TRUE)
  endif()
endforeach()
if(NOT stale AND EXISTS ${TARGET}/node_modules/.package-lock.json)
  return()
endif()
find_program(NPM npm REQUIRED)
file(MAKE_DIRECTORY ${TARGET})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${TARGET})
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts WORKING_DIRECTORY ${TARGET}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci in ${TARGET} failed (${status})")
endif()
