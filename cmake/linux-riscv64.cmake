# 64-bit RISC-V Linux.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(pellix_cross_triplet riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
