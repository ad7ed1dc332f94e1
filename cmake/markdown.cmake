# Markdown sources, read by cmark-gfm. On where it is found; a build
# without it makes a pellix that says what to install for them.
option(PELLIX_MARKDOWN
  "Read Markdown sources (needs cmark-gfm: libcmark-gfm-dev, libcmark-gfm-extensions-dev)" ON)
if(PELLIX_MARKDOWN)
  # Static archives keep pellix a program of one file.
  find_path(CMARK_GFM_INCLUDE_DIR cmark-gfm-core-extensions.h)
  find_library(CMARK_GFM_EXTENSIONS_ARCHIVE libcmark-gfm-extensions.a)
  find_library(CMARK_GFM_ARCHIVE libcmark-gfm.a)
  if(NOT CMARK_GFM_INCLUDE_DIR OR NOT CMARK_GFM_EXTENSIONS_ARCHIVE OR NOT CMARK_GFM_ARCHIVE)
    message(STATUS "cmark-gfm not found: pellix reads no Markdown sources; install Debian's "
                   "libcmark-gfm-dev and libcmark-gfm-extensions-dev to have them")
    set(PELLIX_MARKDOWN OFF)
  endif()
endif()
# What pellix and the tests link for Markdown (tools/CMakeLists.txt).
if(PELLIX_MARKDOWN)
  set(PELLIX_MARKDOWN_READER pellix_markdown)
else()
  set(PELLIX_MARKDOWN_READER pellix_markdown_missing)
endif()
