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
include(${CMAKE_SOURCE_DIR}/cmake/viewer-programs.cmake)
pellix_viewer_libraries()

# The image comes from the main build's make-image. Every viewer made for
# this machine is a copy of the engine: stripped here by the cross binutils
# as the install strips the host's engine, symbols and compilers' notes
# left out.
pellix_viewer_programs(
  PROGRAMS pellix-engine-${PELLIX_ENGINE_TARGET}:engine
  IMAGES ${PELLIX_HOST_IMAGES}
  LINK_OPTIONS -static-libstdc++ -static-libgcc
  STRIP --strip-all --remove-section=.comment --remove-section=.note
  MAP pellix-engine-${PELLIX_ENGINE_TARGET})

include(${CMAKE_SOURCE_DIR}/cmake/cross-unit-tests.cmake)
