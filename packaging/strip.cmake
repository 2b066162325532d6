# Run by CPack on the staged package before it is packed: strips the programs as Debian's
# dh_strip does, which also drops the .comment and .note sections that the compiler leaves.
file(GLOB _programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
if(NOT _programs)
  message(FATAL_ERROR "strip.cmake: no programs under ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS _programs)
  execute_process(COMMAND ${CPACK_ORVANTA_STRIP} --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
