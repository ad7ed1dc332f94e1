# Cross-compiling for another Linux architecture with Debian's cross
# compilers (g++-aarch64-linux-gnu, g++-riscv64-linux-gnu). Included by
# cmake/linux-arm64.cmake and cmake/linux-riscv64.cmake, which name the
# processor and the GNU triplet. Programs run here under qemu-user, called
# by name: binfmt need not be registered. They link the target's C library,
# which qemu finds in Debian's cross folder (-L /usr/TRIPLET).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${pellix_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${pellix_cross_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${pellix_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${pellix_cross_triplet})
