# The web build has no Recast: a level whose baked mesh is missing plays on without a mesh, and
# stderr says which file it looked for. Runs SCRIPT on a copy of ASSETS without nav/.
file(REMOVE_RECURSE ${WORK})
file(COPY ${ASSETS}/ DESTINATION ${WORK}/assets PATTERN nav EXCLUDE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env SHOOTER_ASSETS=${WORK}/assets
                        ${WEB} --headless --script ${SCRIPT} --data-dir ${WORK}/data
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}\n${err}")
endif()
string(REGEX MATCH "navigation: no usable baked mesh [^\n]*/nav/[0-9a-f]+\\.navmesh for this level, and this build cannot build one" said "${err}")
if(NOT said)
  message(FATAL_ERROR "no error naming the missing baked mesh on stderr:\n${err}")
endif()
