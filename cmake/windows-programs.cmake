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

# Resources: the icon make-icon drew in the main build, the manifest, and
# version information whose description is the document's title. The
# engine's is a placeholder of a fixed 127 characters that pellix build
# fills in (pe_title_marker in tools/targets.h).
enable_language(RC)
set(PELLIX_ICON ${PELLIX_HOST_IMAGES}/pellix.ico)
set(PELLIX_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
set(PELLIX_MANIFEST ${CMAKE_BINARY_DIR}/viewer.manifest)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/viewer.manifest ${PELLIX_MANIFEST} @ONLY)
set(description_manual-viewer "Cinderwick: the game manual")
set(description_form-viewer "Lanterns of Vell: the order form")
set(description_tour-viewer "A Guided Tour of the pellix Viewer")
string(REPEAT "." 107 padding)
set(description_pellix-engine "pellix-viewer-title:${padding}")

foreach(pair manual-viewer:manual form-viewer:form tour-viewer:tour pellix-engine:engine)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 program)
  list(GET pair 1 image)
  set(PELLIX_DESCRIPTION ${description_${program}})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/viewer.rc.in ${CMAKE_BINARY_DIR}/${program}.rc
    @ONLY)
  add_executable(${program} ${PELLIX_VIEWER_ENTRY} ${CMAKE_BINARY_DIR}/${program}.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/${program}.rc PROPERTIES
    OBJECT_DEPENDS "${PELLIX_ICON};${PELLIX_MANIFEST}")
  target_link_libraries(${program} PRIVATE ${PELLIX_BACKEND} pellix_${image}_image pellix_viewer)
  # Every viewer made for Windows is a copy of the engine, and the build's
  # are stripped as it is: the linker leaves the symbols out (a third of
  # the size) and writes the checksum after that, which strip run
  # afterwards would leave stale.
  target_link_options(${program} PRIVATE -s)
endforeach()
# The link map tells which libraries went into it (tests/package/test_engine_links.sh).
target_link_options(pellix-engine PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/pellix-engine.exe.map)

include(${CMAKE_SOURCE_DIR}/cmake/cross-unit-tests.cmake)
