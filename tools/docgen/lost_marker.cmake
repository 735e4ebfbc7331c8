# Runs the document writer on each document with one of its markers removed, and with one
# given twice: each run must fail. The documents as they are must be written.
file(MAKE_DIRECTORY ${WORK})
set(cases
  "format|docs/zrk-format.md|<!-- layout: header -->"
  "format|docs/zrk-format.md|<!-- layout: character-record -->"
  "format|docs/zrk-format.md|<!-- layout: default-palette -->"
  "guide|docs/guide.md|<!-- layout: script-keys -->"
  "guide|docs/guide.md|<!-- layout: default-palette -->"
  "manual|man/zrkmake.1|.\\\" The keys, written from the key table of the code."
  "manual|man/zrkmake.1|.\\\" End of the keys."
  "manual|man/zrkmake.1|.\\\" The messages, written from the message catalogue of the code."
  "manual|man/zrkmake.1|.\\\" End of the messages."
  "guide|docs/guide.md|<!-- layout: check-codes -->"
  "toolmanual|man/zrktool.1|.\\\" The problems check finds on its own, written from the code."
  "toolmanual|man/zrktool.1|.\\\" End of the problems.")
foreach(c IN LISTS cases)
  string(FIND "${c}" "|" a)
  string(SUBSTRING "${c}" 0 ${a} kind)
  math(EXPR a "${a} + 1")
  string(SUBSTRING "${c}" ${a} -1 rest)
  string(FIND "${rest}" "|" b)
  string(SUBSTRING "${rest}" 0 ${b} doc)
  math(EXPR b "${b} + 1")
  string(SUBSTRING "${rest}" ${b} -1 marker)
  file(READ ${SOURCE}/${doc} text)
  execute_process(COMMAND ${TOOL} ${kind} ${SOURCE}/${doc} ${WORK}/out RESULT_VARIABLE ok OUTPUT_QUIET ERROR_QUIET)
  if(NOT ok EQUAL 0)
    message(FATAL_ERROR "${doc} as it is was refused")
  endif()
  string(FIND "${text}" "${marker}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${doc} has no marker ${marker}")
  endif()
  foreach(change lost twice)
    if(change STREQUAL "lost")
      string(REPLACE "${marker}\n" "" changed "${text}")
    else()
      string(REPLACE "${marker}\n" "${marker}\n${marker}\n" changed "${text}")
    endif()
    file(WRITE ${WORK}/in "${changed}")
    execute_process(COMMAND ${TOOL} ${kind} ${WORK}/in ${WORK}/out RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(FATAL_ERROR "${doc} with the marker '${marker}' ${change} was written (exit status 0)")
    endif()
  endforeach()
endforeach()
