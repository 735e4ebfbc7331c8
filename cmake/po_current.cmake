# Fails when po/zrktool.pot differs from the template the build collects from the sources.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${GENERATED} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${COMMITTED} is not the template of the sources' texts (${GENERATED}); "
                      "run `cmake --build --preset release --target update-po`, translate the new texts "
                      "in po/*.po and commit the result")
endif()
