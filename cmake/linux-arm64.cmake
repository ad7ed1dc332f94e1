# 64-bit ARM Linux (Raspberry Pi OS, ARM laptops and servers).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(pellix_cross_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
