# The viewer programs, defined once for every platform that builds them:
# the host's (CMakeLists.txt), Windows (cmake/windows-programs.cmake) and
# the other Linux machines (cmake/linux-cross-programs.cmake). Each passes
# only what its platform does differently.

# The viewer's libraries, one a folder. A macro, as the folders hand the
# back end and the program entry to the scope that adds them.
macro(pellix_viewer_libraries)
  foreach(folder charset document console page find print viewer tools)
    add_subdirectory(${folder})
  endforeach()
endmacro()

# The object of one document image, compiled without debug info, so that
# viewer programs differ in nothing but their image bytes: what pellix
# build makes from an engine is what the build makes.
function(pellix_image_object name source)
  add_library(pellix_${name}_image OBJECT ${source})
  target_include_directories(pellix_${name}_image PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(pellix_${name}_image PRIVATE -g0)
endfunction()

# pellix_viewer_programs(PROGRAMS program:image ...
#   [IMAGES dir]         an image's object from dir/IMAGE/image.cpp where the
#                        build has none yet (the cross builds take the
#                        main build's images)
#   [BACKEND target]     the console back end; PELLIX_BACKEND by default
#   [LINK_OPTIONS ...]   every program's
#   [STRIP ...]          strip's options, run on each program after the link
#   [MAP program]        the program whose link map is written beside it,
#                        which tells the libraries that went in
#                        (tests/package/test_engine_links.sh)
#   [RESOURCES template] a resource script for each program, with the
#                        caller's description_PROGRAM as PELLIX_DESCRIPTION)
function(pellix_viewer_programs)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "IMAGES;BACKEND;MAP;RESOURCES"
    "PROGRAMS;LINK_OPTIONS;STRIP")
  if(NOT arg_BACKEND)
    set(arg_BACKEND ${PELLIX_BACKEND})
  endif()
  foreach(pair ${arg_PROGRAMS})
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 1 image)
    if(NOT TARGET pellix_${image}_image)
      pellix_image_object(${image} ${arg_IMAGES}/${image}/image.cpp)
    endif()
  endforeach()
  foreach(pair ${arg_PROGRAMS})
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 program)
    list(GET pair 1 image)
    set(sources ${PELLIX_VIEWER_ENTRY})
    if(arg_RESOURCES)
      set(PELLIX_DESCRIPTION ${description_${program}})
      set(rc ${CMAKE_BINARY_DIR}/${program}.rc)
      configure_file(${arg_RESOURCES} ${rc} @ONLY)
      set_source_files_properties(${rc} PROPERTIES
        OBJECT_DEPENDS "${PELLIX_ICON};${PELLIX_MANIFEST}")
      list(APPEND sources ${rc})
    endif()
    add_executable(${program} ${sources})
    target_link_libraries(${program} PRIVATE ${arg_BACKEND} pellix_${image}_image pellix_viewer)
    target_link_options(${program} PRIVATE ${arg_LINK_OPTIONS})
    if(program STREQUAL arg_MAP)
      target_link_options(${program} PRIVATE
        -Wl,-Map=${CMAKE_BINARY_DIR}/${program}${CMAKE_EXECUTABLE_SUFFIX}.map)
    endif()
    if(arg_STRIP)
      add_custom_command(TARGET ${program} POST_BUILD
        COMMAND ${CMAKE_STRIP} ${arg_STRIP} $<TARGET_FILE:${program}>
        VERBATIM)
    endif()
  endforeach()
endfunction()
