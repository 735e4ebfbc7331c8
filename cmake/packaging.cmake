# Install rules and packages. `cmake --install` lays out the programs, the manual pages, the
# documents, the bundled example and the bash completion; CPack turns the same layout into a
# .deb on Linux and into a .zip for the Windows edition.
include(GNUInstallDirs)

set(ZRK_EXAMPLE_FILES
  examples/demo.zrc
  examples/fish1.pck
  examples/fish2.pck
  examples/ghost1.mag
  examples/ghost2.pck
  examples/orb.mag
  examples/star1.i_g
  examples/star2.i_g)
set(ZRK_MANUALS man/zrkmake.1 man/zrktool.1)
# The Japanese pages, where man looks under a Japanese locale (man/ja/man1).
set(ZRK_MANUALS_JA man/ja/zrkmake.1 man/ja/zrktool.1)
# Every page under docs/, the developers' and the Japanese ones too, with the pictures they
# show and the schema, so that no link of an installed page leads nowhere (a test follows
# them all).
file(GLOB ZRK_DOC_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
list(APPEND ZRK_DOC_PAGES docs/check-schema.json docs/demo-render.png docs/demo-screen.png
     docs/web-workbench-1280x900.png docs/web-workbench-390x844.png)

if(WIN32)
  # The Windows edition is one folder: the two programs, the manuals as HTML and the README,
  # with the documents and the example in folders beside them.
  set(ZRK_INSTALL_BIN .)
  set(ZRK_INSTALL_DOC .)
else()
  set(ZRK_INSTALL_BIN ${CMAKE_INSTALL_BINDIR})
  set(ZRK_INSTALL_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/zrkmake)
endif()

install(TARGETS zrkmake RUNTIME DESTINATION ${ZRK_INSTALL_BIN})
if(TARGET zrktool)
  install(TARGETS zrktool RUNTIME DESTINATION ${ZRK_INSTALL_BIN})
endif()
if(NOT WIN32 AND CMAKE_OBJCOPY)
  # The compilers' version notes (.comment) serve nothing at run time; the strip of an
  # installing package leaves them, so they go here, after it.
  install(CODE "
    foreach(program zrkmake zrktool)
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZRK_INSTALL_BIN}/\${program}\")
      if(EXISTS \"\${file}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\${file}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()")
endif()
# The pages keep their place beside the README, under docs/, so that the README's links to
# them hold in the installed copy too.
install(FILES README.md README.ja.md DESTINATION ${ZRK_INSTALL_DOC})
install(FILES ${ZRK_DOC_PAGES} DESTINATION ${ZRK_INSTALL_DOC}/docs)
install(FILES ${ZRK_EXAMPLE_FILES} DESTINATION ${ZRK_INSTALL_DOC}/examples)

if(WIN32)
  # Windows has no man: the pages go along as HTML, rendered on the build machine by mandoc.
  find_program(ZRK_MANDOC mandoc)
  if(NOT ZRK_MANDOC)
    message(WARNING "mandoc not found: the Windows edition gets the manual pages' sources")
    install(FILES ${ZRK_MANUALS} DESTINATION ${ZRK_INSTALL_DOC})
  else()
    set(ZRK_MANUAL_HTML)
    foreach(page ${ZRK_MANUALS} ${ZRK_MANUALS_JA})
      get_filename_component(name ${page} NAME_WE)
      # The Japanese pages as zrkmake.ja.html, linking to each other.
      set(suffix "")
      if(page MATCHES "^man/ja/")
        set(suffix ".ja")
      endif()
      set(html ${PROJECT_BINARY_DIR}/man/${name}${suffix}.html)
      add_custom_command(OUTPUT ${html}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${ZRK_MANDOC} -K utf-8 -T html -O man=%N${suffix}.html ${PROJECT_SOURCE_DIR}/${page} > ${html}
        DEPENDS ${PROJECT_SOURCE_DIR}/${page}
        VERBATIM)
      list(APPEND ZRK_MANUAL_HTML ${html})
    endforeach()
    add_custom_target(zrk_manual_html ALL DEPENDS ${ZRK_MANUAL_HTML})
    install(FILES ${ZRK_MANUAL_HTML} DESTINATION ${ZRK_INSTALL_DOC})
  endif()
  # The licences of what the static executables carry: zlib, the mingw-w64 runtime and
  # winpthreads, and the GCC runtime, as the build machine's packages state them.
  set(ZRK_THIRD_PARTY ${PROJECT_BINARY_DIR}/THIRD-PARTY.txt)
  file(WRITE ${ZRK_THIRD_PARTY}
    "The Windows executables include code from the packages below, under these terms.\n")
  foreach(package libz-mingw-w64-dev mingw-w64-x86-64-dev gcc-mingw-w64-base)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${copyright} is missing: the .zip must carry the licence of ${package}")
    endif()
    file(READ ${copyright} text)
    file(APPEND ${ZRK_THIRD_PARTY} "\n==== ${package}\n\n${text}")
  endforeach()
  install(FILES LICENSE ${ZRK_THIRD_PARTY} DESTINATION ${ZRK_INSTALL_DOC})
elseif(ZRK_DEBIAN_PACKAGE)
  # Debian's layout: manual pages compressed with gzip -n (no name or time stamp, so that
  # the package is reproducible), the copyright file, the changelog and the overrides of
  # the findings that lintian reports on purpose.
  find_program(ZRK_GZIP gzip REQUIRED)
  set(ZRK_GZIPPED)
  foreach(source ${ZRK_MANUALS} ${ZRK_MANUALS_JA} packaging/debian/changelog)
    # man/ja/zrkmake.1 becomes gz/ja/zrkmake.1.gz.
    string(REGEX REPLACE "^man/" "" name ${source})
    if(name STREQUAL "packaging/debian/changelog")
      set(name changelog.Debian)
    endif()
    set(gz ${PROJECT_BINARY_DIR}/gz/${name}.gz)
    get_filename_component(gz_dir ${gz} DIRECTORY)
    add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
      COMMAND ${ZRK_GZIP} -n -9 -c ${PROJECT_SOURCE_DIR}/${source} > ${gz}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND ZRK_GZIPPED ${gz})
  endforeach()
  add_custom_target(zrk_gzipped ALL DEPENDS ${ZRK_GZIPPED})
  list(TRANSFORM ZRK_MANUALS REPLACE "^man/(.*)$" "${PROJECT_BINARY_DIR}/gz/\\1.gz" OUTPUT_VARIABLE ZRK_MANUALS_GZ)
  list(TRANSFORM ZRK_MANUALS_JA REPLACE "^man/(.*)$" "${PROJECT_BINARY_DIR}/gz/\\1.gz" OUTPUT_VARIABLE ZRK_MANUALS_JA_GZ)
  install(FILES ${ZRK_MANUALS_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${ZRK_MANUALS_JA_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  install(FILES ${PROJECT_BINARY_DIR}/gz/changelog.Debian.gz packaging/debian/copyright
    DESTINATION ${ZRK_INSTALL_DOC})
  install(FILES packaging/debian/zrkmake.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME zrkmake)
else()
  install(FILES ${ZRK_MANUALS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${ZRK_MANUALS_JA} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
endif()
if(NOT WIN32)
  install(FILES completion/zrktool.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
    RENAME zrktool)
endif()

# Packages.
set(CPACK_PACKAGE_NAME zrkmake)
set(CPACK_PACKAGE_VENDOR "zrkmake project")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resource compiler for a PC-9801 character display program")
# Debian's control file keeps description lines shorter than 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "zrkmake reads a text script (.zrc) and the IG, PCK and 16-colour MAG pattern
images it names, and writes a .zrk resource file: a 310-byte header followed
by three-plane bitmap blocks. zrktool shows what a compilation built, renders
it as PNG and turns PNG pictures into the image formats zrkmake reads.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(ZRK_PACKAGE_MAINTAINER "zrkmake maintainers <maintainers@zrkmake.invalid>"
  CACHE STRING "The Maintainer field of the .deb")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME zrkmake-${PROJECT_VERSION}-windows)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZRK_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The run-time libraries (libc, libstdc++, libpng) are found by dpkg-shlibdeps (dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A Debian revision: the package is the upstream release packaged once.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
endif()

include(CPack)
