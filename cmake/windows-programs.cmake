# The cross build for Windows (configured by cmake/windows-build.cmake): the
# viewer's libraries on the Windows console back end, the viewers and the
# engine as .exe, and the unit tests of what they ship, run under wine.

# Static: with only libgcc and libstdc++ static, libwinpthread-1.dll is
# still needed. Only system DLLs are left to import. No time stamp in the
# PE header: two builds of the same sources give the same bytes.
add_link_options(-static -Wl,--no-insert-timestamp)
include(${CMAKE_SOURCE_DIR}/cmake/viewer-programs.cmake)
pellix_viewer_libraries()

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

# The document images come from the main build's make-image, as they are
# the same bytes on every system. Every viewer made for Windows is a copy
# of the engine, and the build's are stripped as it is: the linker leaves
# the symbols out (-s, a third of the size) and writes the checksum after
# that, which strip run afterwards would leave stale.
pellix_viewer_programs(
  PROGRAMS manual-viewer:manual form-viewer:form tour-viewer:tour pellix-engine:engine
  IMAGES ${PELLIX_HOST_IMAGES}
  RESOURCES ${CMAKE_SOURCE_DIR}/packaging/windows/viewer.rc.in
  LINK_OPTIONS -s
  MAP pellix-engine)

include(${CMAKE_SOURCE_DIR}/cmake/cross-unit-tests.cmake)
