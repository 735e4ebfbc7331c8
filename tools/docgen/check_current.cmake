# Fails when a committed document differs from the one written from the code's tables.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${GENERATED} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${COMMITTED} is not what the code's tables give (${GENERATED}); "
                      "run `cmake --build --preset release --target update-docs` and commit the result")
endif()
