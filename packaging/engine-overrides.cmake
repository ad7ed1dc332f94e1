# Writes the lintian overrides of pellix-engines for the engines installed
# in ENGINES (a folder of the install) into OUT: for each engine, the tags
# its kind of file trips in a package for all architectures, with why that
# is no fault here. Run at install time, so that each tag is the file's own
# (a static or a dynamic program, stripped or not) and none goes unused.
# Usage: cmake -DENGINES=DIR -DPACKAGE_PATH=usr/lib/... -DREADELF=... -DOUT=FILE -P this
file(GLOB engines LIST_DIRECTORIES false "${ENGINES}/*/*")
list(SORT engines)
set(text "")
foreach(engine IN LISTS engines)
  file(RELATIVE_PATH relative "${ENGINES}" "${engine}")
  set(where "[${PACKAGE_PATH}/${relative}]")
  file(READ "${engine}" head LIMIT 4 HEX)
  if(engine MATCHES "\\.html$")
    string(APPEND text
      "# The web engine is a page, but no documentation: pellix copies it into\n"
      "# the viewers it makes for a browser.\n"
      "pellix-engines: package-contains-documentation-outside-usr-share-doc ${where}\n")
  elseif(head STREQUAL "7f454c46")
    execute_process(COMMAND "${READELF}" -lSW "${engine}" OUTPUT_VARIABLE layout
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${READELF} cannot read ${engine}")
    endif()
    string(APPEND text
      "# A Linux program for another machine: pellix copies it into the viewers it\n"
      "# makes for that machine, and it never runs here. Its libraries are that\n"
      "# machine's, installed where the viewer runs.\n"
      "pellix-engines: arch-independent-package-contains-binary-or-object ${where}\n")
    if(layout MATCHES "INTERP")
      string(APPEND text "pellix-engines: undeclared-elf-prerequisites * ${where}\n")
    else()
      string(APPEND text "pellix-engines: statically-linked-binary ${where}\n")
    endif()
    if(layout MATCHES "\\.symtab")
      string(APPEND text "pellix-engines: unstripped-binary-or-object ${where}\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUT}" "${text}")
