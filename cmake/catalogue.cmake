# The translations: po/LANG.po are turned into the tables that zrktool and the WebAssembly
# module are built with (and into the page's catalogue), by tools/catalogue/catalogue_gen.cc,
# which reads the texts from the sources. A cross build compiles that program for the
# machine it builds on, with its own compiler, so that building runs no emulator.
set(ZRK_PO_DIR ${PROJECT_SOURCE_DIR}/po)
set(ZRK_CATALOGUE_DIR ${PROJECT_BINARY_DIR}/generated/catalogue)
file(GLOB ZRK_PO_FILES CONFIGURE_DEPENDS ${ZRK_PO_DIR}/*.po)
file(GLOB ZRK_CATALOGUE_CXX CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tools/zrktool/*/*.cc ${PROJECT_SOURCE_DIR}/tools/zrktool/*/*.h)
set(ZRK_CATALOGUE_TABLE ${PROJECT_SOURCE_DIR}/src/base/message_catalogue.cc)
file(GLOB ZRK_CATALOGUE_WEB CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/web/site/*.js ${PROJECT_SOURCE_DIR}/web/site/index.html)

set(ZRK_CATALOGUE_GEN_SOURCE ${PROJECT_SOURCE_DIR}/tools/catalogue/catalogue_gen.cc)
if(CMAKE_CROSSCOMPILING)
  find_program(ZRK_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  set(ZRK_CATALOGUE_GEN ${ZRK_CATALOGUE_DIR}/catalogue_gen)
  add_custom_command(OUTPUT ${ZRK_CATALOGUE_GEN}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZRK_CATALOGUE_DIR}
    COMMAND ${ZRK_HOST_CXX} -std=c++20 -O1 -I${PROJECT_SOURCE_DIR}/tools -o ${ZRK_CATALOGUE_GEN} ${ZRK_CATALOGUE_GEN_SOURCE}
    DEPENDS ${ZRK_CATALOGUE_GEN_SOURCE} ${PROJECT_SOURCE_DIR}/tools/zrktool/text/help_blocks.h
    COMMENT "Building catalogue_gen for this machine")
  add_custom_target(zrk_catalogue_gen DEPENDS ${ZRK_CATALOGUE_GEN})
else()
  add_executable(zrk_catalogue_gen ${ZRK_CATALOGUE_GEN_SOURCE})
  target_include_directories(zrk_catalogue_gen PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(zrk_catalogue_gen PRIVATE zrk_warnings)
  set(ZRK_CATALOGUE_GEN $<TARGET_FILE:zrk_catalogue_gen>)
endif()

set(ZRK_CATALOGUE_ARGS --root ${PROJECT_SOURCE_DIR})
foreach(f ${ZRK_CATALOGUE_CXX})
  list(APPEND ZRK_CATALOGUE_ARGS --cxx ${f})
endforeach()
list(APPEND ZRK_CATALOGUE_ARGS --table ${ZRK_CATALOGUE_TABLE})
foreach(f ${ZRK_CATALOGUE_WEB})
  list(APPEND ZRK_CATALOGUE_ARGS --web ${f})
endforeach()
foreach(f ${ZRK_PO_FILES})
  get_filename_component(language ${f} NAME_WE)
  list(APPEND ZRK_CATALOGUE_ARGS --po ${language}=${f})
endforeach()

set(ZRK_TRANSLATION_TABLE ${ZRK_CATALOGUE_DIR}/translation_table.cc)
set(ZRK_PAGE_CATALOGUE ${ZRK_CATALOGUE_DIR}/catalogue.js)
set(ZRK_GENERATED_POT ${ZRK_CATALOGUE_DIR}/zrktool.pot)
# The WebAssembly's table: its English compiled in, its translations (zrktool.LANG.bin) handed
# in by the page when that language is chosen.
set(ZRK_WEB_TRANSLATION_TABLE ${ZRK_CATALOGUE_DIR}/translation_table_web.cc)
set(ZRK_WEB_TOOL_TEXTS ${ZRK_CATALOGUE_DIR}/zrktool.ja.bin)
add_custom_command(
  OUTPUT ${ZRK_TRANSLATION_TABLE} ${ZRK_PAGE_CATALOGUE} ${ZRK_GENERATED_POT} ${ZRK_WEB_TRANSLATION_TABLE}
         ${ZRK_WEB_TOOL_TEXTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZRK_CATALOGUE_DIR}
  COMMAND ${ZRK_CATALOGUE_GEN} ${ZRK_CATALOGUE_ARGS} --cxx-out ${ZRK_TRANSLATION_TABLE}
          --js-out ${ZRK_PAGE_CATALOGUE} --pot-out ${ZRK_GENERATED_POT}
          --web-table-out ${ZRK_WEB_TRANSLATION_TABLE} --web-texts-dir ${ZRK_CATALOGUE_DIR}
  DEPENDS zrk_catalogue_gen ${ZRK_CATALOGUE_GEN_SOURCE} ${ZRK_PO_FILES} ${ZRK_CATALOGUE_CXX}
          ${ZRK_CATALOGUE_TABLE} ${ZRK_CATALOGUE_WEB}
  COMMENT "Writing the translation tables from po/*.po"
  VERBATIM)
add_custom_target(zrk_catalogue DEPENDS ${ZRK_TRANSLATION_TABLE} ${ZRK_PAGE_CATALOGUE} ${ZRK_GENERATED_POT})
add_custom_target(update-po
  COMMAND ${CMAKE_COMMAND} -E copy ${ZRK_GENERATED_POT} ${ZRK_PO_DIR}/zrktool.pot
  DEPENDS ${ZRK_GENERATED_POT}
  COMMENT "Copying the template of the texts into po/zrktool.pot")

if(ZRK_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  # Every text of the sources has a translation in every PO file, with the same placeholders.
  add_test(NAME Catalogue.every_text_translated COMMAND ${ZRK_CATALOGUE_GEN} ${ZRK_CATALOGUE_ARGS} --check)
  add_test(NAME Catalogue.template_is_current
    COMMAND ${CMAKE_COMMAND} -DCOMMITTED=${ZRK_PO_DIR}/zrktool.pot -DGENERATED=${ZRK_GENERATED_POT}
            -P ${PROJECT_SOURCE_DIR}/cmake/po_current.cmake)
  # gettext's own check of the files, where gettext is installed (CI installs it).
  find_program(ZRK_MSGFMT msgfmt)
  if(ZRK_MSGFMT)
    foreach(f ${ZRK_PO_FILES} ${ZRK_PO_DIR}/zrktool.pot)
      get_filename_component(name ${f} NAME)
      add_test(NAME Catalogue.msgfmt_check.${name} COMMAND ${ZRK_MSGFMT} --check -o /dev/null ${f})
    endforeach()
  endif()
endif()
