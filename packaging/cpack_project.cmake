# Read by cpack before it packs. Every file, folder and archive member of the package carries the
# time of the sources' last commit, as SOURCE_DATE_EPOCH says it (a caller may set it; outside a
# git checkout it is the time of packaging/changelog), so that two builds of the same sources
# give the same package, byte for byte.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_ORVANTA_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _failed ERROR_QUIET)
  if(_failed OR NOT _epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP "${CPACK_ORVANTA_SOURCE_DIR}/packaging/changelog" _epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
endif()
