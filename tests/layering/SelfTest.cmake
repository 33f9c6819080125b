# The layering check run on small trees: cases/clean must pass; every other
# case is the clean tree with the case's files laid over it, and the check
# must fail on it with the text of the case's expected.txt. Run as
#   cmake -DCHECKER=<CheckLayers.cmake> -DCASES=<cases> -DWORK=<scratch> -P SelfTest.cmake
cmake_minimum_required(VERSION 3.25)

function(run_check tree out_rc out_text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DTARGETS=${tree}/targets.cmake -P ${CHECKER}
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

set(faults "")
run_check(${CASES}/clean rc text)
if(NOT rc EQUAL 0)
  string(APPEND faults "\n  clean: the check refused it:\n${text}")
endif()

file(GLOB cases LIST_DIRECTORIES true RELATIVE ${CASES} ${CASES}/*)
list(REMOVE_ITEM cases clean)
foreach(case ${cases})
  set(tree ${WORK}/${case})
  file(REMOVE_RECURSE ${tree})
  file(COPY ${CASES}/clean/ DESTINATION ${tree})
  # The case's files replace the clean ones whatever their times: a fresh
  # checkout gives both the same time, and file(COPY) skips a file whose
  # copy has the time of the source.
  file(GLOB_RECURSE case_files RELATIVE ${CASES}/${case} ${CASES}/${case}/*)
  foreach(f ${case_files})
    get_filename_component(d ${tree}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${d})
    file(COPY_FILE ${CASES}/${case}/${f} ${tree}/${f})
  endforeach()
  file(STRINGS ${tree}/expected.txt expected)
  file(REMOVE ${tree}/expected.txt)
  run_check(${tree} rc text)
  string(FIND "${text}" "${expected}" at)
  if(rc EQUAL 0)
    string(APPEND faults "\n  ${case}: the check passed it")
  elseif(at EQUAL -1)
    string(APPEND faults "\n  ${case}: the check failed without \"${expected}\":\n${text}")
  else()
    message(STATUS "${case}: refused")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "The layering check misjudged:${faults}")
endif()
