# GoogleTest for a cross build: Debian ships only its sources (/usr/src/googletest), so they
# are built once with the same toolchain into the build tree and found through GTest_DIR
# (CMAKE_PREFIX_PATH would be re-rooted into the cross tree by CMAKE_FIND_ROOT_PATH).
set(ZRK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
set(ZRK_GTEST_PREFIX ${CMAKE_BINARY_DIR}/googletest)
set(ZRK_GTEST_CONFIG ${ZRK_GTEST_PREFIX}/lib/cmake/GTest)

if(NOT EXISTS ${ZRK_GTEST_CONFIG}/GTestConfig.cmake)
  message(STATUS "Building GoogleTest from ${ZRK_GTEST_SOURCE} for ${CMAKE_SYSTEM_NAME}")
  set(build_dir ${CMAKE_BINARY_DIR}/googletest-build)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${ZRK_GTEST_SOURCE} -B ${build_dir} -G ${CMAKE_GENERATOR}
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
            -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=${ZRK_GTEST_PREFIX}
            -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}
            -DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}
            -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
    OUTPUT_QUIET RESULT_VARIABLE configured)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring GoogleTest for the cross build failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build_dir} --target install
                  OUTPUT_QUIET RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "building GoogleTest for the cross build failed")
  endif()
endif()
set(GTest_DIR ${ZRK_GTEST_CONFIG} CACHE PATH "GoogleTest's package configuration" FORCE)
