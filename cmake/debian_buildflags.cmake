# The compile and link flags of a Debian package, as dpkg-buildflags gives them with every
# hardening feature on (fortified functions, stack protector, PIE, read-only relocations
# bound at start-up), for the programs that go into the .deb.
find_program(ZRK_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${ZRK_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # The build type chooses the optimisation, as for every other build of the programs.
  list(FILTER flags EXCLUDE REGEX "^-O")
  if(kind STREQUAL "LDFLAGS")
    add_link_options(${flags})
  else()
    add_compile_options(${flags})
  endif()
  message(STATUS "dpkg-buildflags ${kind}: ${flags}")
endforeach()
