# Runs one scripted scenario against a fresh data folder and compares its trace, byte for
# byte, with NAME.expected.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${SHOOTER} --headless --script ${SCRIPT} --data-dir ${WORK}/data
  OUTPUT_FILE ${WORK}/actual.txt ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ ${WORK}/actual.txt out)
  message(FATAL_ERROR "${name}: exit status ${status}\n${err}\ntrace:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files --ignore-eol ${dir}/${name}.expected ${WORK}/actual.txt
  RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u ${dir}/${name}.expected ${WORK}/actual.txt OUTPUT_VARIABLE d)
  message(FATAL_ERROR "${name}: the trace differs from ${name}.expected\n${d}")
endif()
