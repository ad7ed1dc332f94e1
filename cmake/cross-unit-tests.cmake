# The unit tests of what a cross build ships (the Windows programs, another
# Linux machine's engine), through the same lists as the host build's, with
# GoogleTest built from Debian's sources. The toolchain's emulator (wine,
# qemu) runs them.
if(PELLIX_TESTS)
  enable_testing()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Not our code: g++ 12 warns falsely in it (-Wrestrict) when it is built
  # position-independent, as the Linux engines' trees now build.
  target_compile_options(gtest PRIVATE -Wno-error)
  target_compile_options(gtest_main PRIVATE -Wno-error)
  add_subdirectory(tests/support)
  add_subdirectory(tests)
endif()
