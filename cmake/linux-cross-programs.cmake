# The cross build of one Linux engine (configured by
# cmake/linux-cross-build.cmake): the viewer's libraries on the terminal back
# end, the engine pellix-engine-${PELLIX_ENGINE_TARGET}, and the unit tests
# of what it ships, run under qemu-user.

# The C library is the reader's own, linked as a shared library, as the
# native engine links it: glibc is under the LGPL, and a viewer an author
# hands out carries none of it (docs/licences.md). libstdc++ and libgcc are
# linked in (their runtime exception allows it), so only the C library is
# needed on the reader's machine. No build id, as for the native engine:
# viewers differ in their image bytes only.
add_link_options(-Wl,--build-id=none)
foreach(folder charset document console page find print viewer tools)
  add_subdirectory(${folder})
endforeach()

# The image comes from the main build's make-image.
add_library(pellix_engine_image OBJECT ${PELLIX_HOST_IMAGES}/engine/image.cpp)
target_include_directories(pellix_engine_image PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(pellix_engine_image PRIVATE -g0)

set(engine pellix-engine-${PELLIX_ENGINE_TARGET})
add_executable(${engine} ${PELLIX_VIEWER_ENTRY})
target_link_libraries(${engine} PRIVATE ${PELLIX_BACKEND} pellix_engine_image pellix_viewer)
# The link map tells which libraries went into it (tests/package/test_engine_links.sh).
target_link_options(${engine} PRIVATE -static-libstdc++ -static-libgcc
  -Wl,-Map=${CMAKE_BINARY_DIR}/${engine}.map)
# Every viewer made for this machine is a copy of the engine: stripped here
# by the cross binutils as the install strips the host's engine, symbols and
# compilers' notes left out.
add_custom_command(TARGET ${engine} POST_BUILD
  COMMAND ${CMAKE_STRIP} --strip-all --remove-section=.comment --remove-section=.note
          $<TARGET_FILE:${engine}>
  VERBATIM)

include(${CMAKE_SOURCE_DIR}/cmake/cross-unit-tests.cmake)
