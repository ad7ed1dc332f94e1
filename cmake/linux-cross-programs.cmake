# The cross build of one Linux engine (configured by
# cmake/linux-cross-build.cmake): the viewer's libraries on the terminal back
# end, the engine pellix-engine-${PELLIX_ENGINE_TARGET}, and the unit tests
# of what it ships, run under qemu-user.

# Static: a viewer handed to a Raspberry Pi or a RISC-V board runs whatever
# C library its system has, and qemu runs it without the target's library
# folder. No build id, as for the native engine: viewers differ in their
# image bytes only.
add_link_options(-static -Wl,--build-id=none)
# Static programs cannot be position-independent ones here.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

# Terminal descriptions through Debian's unibilium for the target,
# unpacked into this build folder (once; a rebuild fetches nothing), or
# built in from the table the main build made (PELLIX_HOST_TERMINFO_TABLE).
string(REPLACE "linux-" "" arch ${PELLIX_ENGINE_TARGET})
if(PELLIX_TERMINFO STREQUAL "unibilium")
  set(unibilium_root ${CMAKE_BINARY_DIR}/unibilium)
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/fetch-unibilium.sh ${arch} ${pellix_cross_triplet}
            ${unibilium_root}
    COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{PKG_CONFIG_LIBDIR} ${unibilium_root}/usr/lib/${pellix_cross_triplet}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${unibilium_root})
  list(APPEND CMAKE_FIND_ROOT_PATH ${unibilium_root})
endif()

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
target_link_options(${engine} PRIVATE -static-libstdc++ -static-libgcc)
# Every viewer made for this machine is a copy of the engine: stripped here
# by the cross binutils as the install strips the host's engine, symbols and
# compilers' notes left out.
add_custom_command(TARGET ${engine} POST_BUILD
  COMMAND ${CMAKE_STRIP} --strip-all --remove-section=.comment --remove-section=.note
          $<TARGET_FILE:${engine}>
  VERBATIM)

include(${CMAKE_SOURCE_DIR}/cmake/cross-unit-tests.cmake)
