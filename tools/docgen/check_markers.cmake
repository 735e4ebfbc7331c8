# Runs the document generator on copies of a document that lack one of its markers, or have
# one twice, and fails unless the generator refuses each of them while it takes the
# document as it stands.
file(READ ${DOCUMENT} text)
file(MAKE_DIRECTORY ${SCRATCH})

function(generate input want_ok)
  execute_process(COMMAND ${GENERATOR} ${KIND} ${input} ${SCRATCH}/out RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(want_ok AND NOT status EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} ${KIND} refused ${input} (status ${status})")
  elseif(NOT want_ok AND status EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} ${KIND} took ${input} although it ${how}")
  endif()
endfunction()

generate(${DOCUMENT} TRUE)
set(markers 0)
# The marker lines, found in the text itself: a list of the document's lines would be cut
# wrongly at the brackets and semicolons a document holds.
string(REGEX MATCHALL
  "\n(<!-- layout: [^\n]* -->|\\.\\\\\" (The keys|End of the keys|The messages|End of the messages|The problems check|End of the problems)[^\n]*)"
  found "\n${text}")
foreach(match IN LISTS found)
  string(SUBSTRING "${match}" 1 -1 line)
  math(EXPR markers "${markers} + 1")
  string(REPLACE "${line}\n" "" without "${text}")
  file(WRITE ${SCRATCH}/without.txt "${without}")
  set(how "lacks the marker '${line}'")
  generate(${SCRATCH}/without.txt FALSE)
  string(REPLACE "${line}\n" "${line}\n\n${line}\n" twice "${text}")
  file(WRITE ${SCRATCH}/twice.txt "${twice}")
  set(how "has the marker '${line}' twice")
  generate(${SCRATCH}/twice.txt FALSE)
endforeach()
if(markers LESS 2)
  message(FATAL_ERROR "${DOCUMENT} has ${markers} markers, fewer than every document here")
endif()
message(STATUS "${DOCUMENT}: ${markers} markers, each one missing or doubled refused")
