# The Windows programs: this tree configured a second time with the
# mingw-w64 toolchain, in windows/ of the build folder. The images come from
# this build's make-image; tour-viewer.exe is compiled from its image like
# the others (pellix build --target windows-x86_64 makes the same from
# pellix-engine.exe).
option(PELLIX_WINDOWS "Build the Windows console viewers (needs mingw-w64; tests need wine)" OFF)
if(NOT PELLIX_WINDOWS)
  return()
endif()
find_program(MINGW_CXX_PROGRAM x86_64-w64-mingw32-g++-posix)
if(NOT MINGW_CXX_PROGRAM)
  message(STATUS "x86_64-w64-mingw32-g++-posix not found: the Windows viewers are off; "
                 "install Debian's g++-mingw-w64-x86-64-posix to have them")
  set(PELLIX_WINDOWS OFF)
  return()
endif()

pellix_image(tour ${CMAKE_SOURCE_DIR}/examples/tour.txt)
set(windows_dir ${CMAKE_BINARY_DIR}/windows)
# The rebuild test configures a second tree the same way.
set(PELLIX_WINDOWS_ENGINE_ARGS
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
  -DCMAKE_BUILD_TYPE=Release
  -DPELLIX_WERROR=${PELLIX_WERROR}
  -DPELLIX_HOST_IMAGES=${CMAKE_BINARY_DIR}/images)
include(ExternalProject)
ExternalProject_Add(windows-programs
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${windows_dir}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS ${PELLIX_WINDOWS_ENGINE_ARGS} -DPELLIX_TESTS=${PELLIX_TESTS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${windows_dir}/manual-viewer.exe ${windows_dir}/form-viewer.exe
                   ${windows_dir}/tour-viewer.exe ${windows_dir}/pellix-engine.exe
                   ${windows_dir}/tests/contract-runner.exe)
set(PELLIX_WINDOWS_CONTRACT_RUNNER ${windows_dir}/tests/contract-runner.exe)
add_dependencies(windows-programs pellix_manual_image pellix_form_image pellix_tour_image
  pellix_engine_image)
# The programs' icon, drawn here since the Windows tree cannot run what it builds.
set(icon ${CMAKE_BINARY_DIR}/images/pellix.ico)
add_custom_command(OUTPUT ${icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/images
  COMMAND make-icon ${icon}
  DEPENDS make-icon
  COMMENT "Drawing the Windows viewers' icon"
  VERBATIM)
add_custom_target(pellix_windows_icon DEPENDS ${icon})
add_dependencies(windows-programs pellix_windows_icon)


# The engine of pellix build --target windows-x86_64, in the package
# pellix-engines.
pellix_install_engine(windows-x86_64 ${windows_dir}/pellix-engine.exe)
