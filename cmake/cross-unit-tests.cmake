# The unit tests of what a cross build ships (the Windows programs, another
# Linux machine's engine), through the same lists as the host build's, with
# GoogleTest built from Debian's sources. The toolchain's emulator (wine,
# qemu) runs them.
if(PELLIX_TESTS)
  enable_testing()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_subdirectory(tests/support)
  add_subdirectory(tests)
endif()
