# The cross build for Windows (configured by cmake/windows-build.cmake): the
# viewer's libraries on the Windows console back end, the viewers and the
# engine as .exe, and the unit tests of what they ship, run under wine.

# Static: with only libgcc and libstdc++ static, libwinpthread-1.dll is
# still needed. Only system DLLs are left to import. No time stamp in the
# PE header: two builds of the same sources give the same bytes.
add_link_options(-static -Wl,--no-insert-timestamp)
foreach(folder charset document console page find print viewer tools)
  add_subdirectory(${folder})
endforeach()

# The document images come from the main build's make-image, as they are
# the same bytes on every system.
foreach(image manual form tour engine)
  add_library(pellix_${image}_image OBJECT ${PELLIX_HOST_IMAGES}/${image}/image.cpp)
  target_include_directories(pellix_${image}_image PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(pellix_${image}_image PRIVATE -g0)
endforeach()

foreach(pair manual-viewer:manual form-viewer:form tour-viewer:tour pellix-engine:engine)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 program)
  list(GET pair 1 image)
  add_executable(${program} ${PELLIX_VIEWER_ENTRY})
  target_link_libraries(${program} PRIVATE ${PELLIX_BACKEND} pellix_${image}_image pellix_viewer)
endforeach()
# Every viewer made for Windows is a copy of the engine: the linker leaves
# its symbols out (a third of the size) and writes the checksum after that,
# which strip run afterwards would leave stale.
# The link map tells which libraries went into it (tests/package/test_engine_links.sh).
target_link_options(pellix-engine PRIVATE -s -Wl,-Map=${CMAKE_BINARY_DIR}/pellix-engine.exe.map)

include(${CMAKE_SOURCE_DIR}/cmake/cross-unit-tests.cmake)
