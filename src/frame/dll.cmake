# TALLYCAL.DLL: included by src/frame/CMakeLists.txt on Windows, in that folder's
# scope. The export table is src/frame/tallycal.def, linked as it is (undecorated
# names; on i686 the __stdcall exports are matched to it by the linker's stdcall
# fix-up and exported without their @N). The resources come from
# src/resources/tallycal.rc, whose icon is written at build time from the pixels in
# src/resources/fatald_icon.h by a generator built with the build machine's
# compiler. libgcc, libstdc++ and winpthread are linked statically, so the DLL needs
# only system DLLs.
set(def_file ${CMAKE_CURRENT_SOURCE_DIR}/tallycal.def)
set(resources_dir ${PROJECT_SOURCE_DIR}/src/resources)

find_program(TALLYCAL_HOST_CXX NAMES c++ g++ clang++ REQUIRED
             DOC "C++ compiler of the build machine, for the icon generator")
set(icon_generator ${CMAKE_CURRENT_BINARY_DIR}/write_fatald_ico)
set(icon_file ${CMAKE_CURRENT_BINARY_DIR}/fatald.ico)
add_custom_command(
  OUTPUT ${icon_generator}
  COMMAND ${TALLYCAL_HOST_CXX} -std=c++20 ${TALLYCAL_WARNING_OPTIONS} -I${PROJECT_SOURCE_DIR}/src
          ${resources_dir}/write_fatald_ico.cpp -o ${icon_generator}
  DEPENDS ${resources_dir}/write_fatald_ico.cpp ${resources_dir}/fatald_icon.h
          ${resources_dir}/fatald.h
  COMMENT "Building the icon generator for the build machine")
add_custom_command(
  OUTPUT ${icon_file}
  COMMAND ${icon_generator} ${icon_file}
  DEPENDS ${icon_generator}
  COMMENT "Writing fatald.ico")
set_source_files_properties(${resources_dir}/tallycal.rc PROPERTIES OBJECT_DEPENDS
                                                                    "${icon_file};${resources_dir}/fatald.h")

add_library(tallycal SHARED $<TARGET_OBJECTS:tallycal_exports> ${def_file}
                            ${resources_dir}/tallycal.rc ${icon_file})
target_link_libraries(tallycal PRIVATE tallycal_core)
# The .rc finds resources/fatald.h through the core's include folders, fatald.ico
# here.
target_include_directories(tallycal PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_link_options(tallycal PRIVATE -static-libgcc -static-libstdc++ -static
                    "LINKER:--enable-stdcall-fixup" "LINKER:--kill-at" "LINKER:--no-undefined")
set_target_properties(
  tallycal
  PROPERTIES OUTPUT_NAME TALLYCAL
             PREFIX ""
             SUFFIX ".DLL"
             IMPORT_PREFIX ""
             IMPORT_SUFFIX ".lib"
             LINK_DEPENDS ${def_file})
