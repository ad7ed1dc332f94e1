# Engines for other Linux architectures: this tree configured again with
# cmake/linux-arm64.cmake or cmake/linux-riscv64.cmake into linux-arm64/ or
# linux-riscv64/ of the build folder (cmake/linux-cross-programs.cmake).
# There the build leaves pellix-engine-linux-ARCH, where pellix build
# --target linux-ARCH looks for it.
option(PELLIX_ARM64 "Build the engine for 64-bit ARM Linux (needs g++-aarch64-linux-gnu; tests need qemu-user)" OFF)
option(PELLIX_RISCV64 "Build the engine for 64-bit RISC-V Linux (needs g++-riscv64-linux-gnu; tests need qemu-user)" OFF)
foreach(pair PELLIX_ARM64:aarch64-linux-gnu:arm64 PELLIX_RISCV64:riscv64-linux-gnu:riscv64)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 option)
  list(GET pair 1 triplet)
  list(GET pair 2 arch)
  if(${option})
    find_program(PELLIX_${arch}_CXX ${triplet}-g++)
    if(NOT PELLIX_${arch}_CXX)
      message(STATUS "${triplet}-g++ not found: the linux-${arch} engine is off; "
                     "install Debian's g++-${triplet} to have it")
      set(${option} OFF)
    endif()
  endif()
endforeach()
# The options whose engines this build makes, for pellix's messages, and
# the architectures, for the tests.
set(PELLIX_ENGINE_OPTIONS)
set(PELLIX_CROSS_ENGINES)
if(PELLIX_ARM64)
  list(APPEND PELLIX_ENGINE_OPTIONS PELLIX_ARM64)
  list(APPEND PELLIX_CROSS_ENGINES arm64)
endif()
if(PELLIX_RISCV64)
  list(APPEND PELLIX_ENGINE_OPTIONS PELLIX_RISCV64)
  list(APPEND PELLIX_CROSS_ENGINES riscv64)
endif()

# The cross build of one engine. Its image is this build's, as the image
# is the same bytes on every system. Terminal descriptions come from the
# reader's terminfo database, read by our own reader, as on this machine:
# no library for the target is needed beyond its C library.
function(pellix_linux_cross_engine arch)
  set(dir ${CMAKE_BINARY_DIR}/linux-${arch})
  set(engine pellix-engine-linux-${arch})
  set(terminfo -DPELLIX_TERMINFO=database)
  set(args
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/linux-${arch}.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DPELLIX_WERROR=${PELLIX_WERROR}
    -DPELLIX_HOST_IMAGES=${CMAKE_BINARY_DIR}/images
    -DPELLIX_ENGINE_TARGET=linux-${arch}
    ${terminfo})
  # The rebuild test configures a second tree the same way.
  set(PELLIX_${arch}_ENGINE_ARGS ${args} PARENT_SCOPE)
  include(ExternalProject)
  ExternalProject_Add(linux-${arch}-engine
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS ${args} -DPELLIX_TESTS=${PELLIX_TESTS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${dir}/${engine})
  add_dependencies(linux-${arch}-engine pellix_engine_image)
  # Into the package pellix-engines, with the other targets' engines.
  pellix_install_engine(linux-${arch} ${dir}/${engine})
endfunction()
