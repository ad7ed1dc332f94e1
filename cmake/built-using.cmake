# Built-Using of the Debian packages: the source package, with its version,
# of each library whose code the programs carry linked in (libstdc++ and
# libgcc, cmark-gfm in pellix, the mingw-w64 runtime and winpthreads),
# asked of dpkg for the very
# files the compilers link. Their licences do not oblige us to (docs/licences.md),
# but the field lets anyone find the complete source of what is shipped.
# cpack has no variable for the field; it goes in after Source, which is this
# package's own source name either way.
function(pellix_built_using out)
  find_program(DPKG_QUERY_PROGRAM dpkg-query)
  set(sources)
  if(DPKG_QUERY_PROGRAM)
    foreach(pair ${ARGN})
      # COMPILER|FILE: the file that compiler links; or a path alone.
      set(path "${pair}")
      set(failed 0)
      if(pair MATCHES "\\|")
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 compiler)
        list(GET pair 1 file)
        execute_process(COMMAND ${compiler} -print-file-name=${file}
          OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
      endif()
      if(failed OR NOT IS_ABSOLUTE "${path}")
        continue()
      endif()
      get_filename_component(path "${path}" REALPATH)
      execute_process(COMMAND ${DPKG_QUERY_PROGRAM} -S ${path}
        OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
      if(failed)
        continue()
      endif()
      string(REGEX REPLACE ":.*" "" owner "${owner}")
      execute_process(COMMAND ${DPKG_QUERY_PROGRAM} -W "-f=\${source:Package} (= \${source:Version})" ${owner}
        OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed AND source)
        list(APPEND sources "${source}")
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES sources)
  list(SORT sources)
  string(REPLACE ";" ", " sources "${sources}")
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()
