# Runs a generator into a scratch folder and compares each file it writes into SUBDIR byte for
# byte with the committed copy under the assets; a committed file the tool no longer writes is
# stale too (the game would still find it, or it would only be dead weight).
#   cmake -DTOOL=... "-DTOOL_ARGS=--out;scratch" -DOUT=scratch-dir -DASSETS=assets-dir
#         -DSUBDIR=sounds -DPATTERN=*.wav -DWHAT="Generated sound files" -P check_made_files.cmake
cmake_minimum_required(VERSION 3.25)  # script mode sets no policies by itself; IN_LIST needs them
get_filename_component(tool_name ${TOOL} NAME)
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${TOOL} --out ${OUT} ${TOOL_ARGS}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${tool_name} --out ${OUT} failed (exit ${status}):\n${err}")
endif()
file(GLOB generated RELATIVE ${OUT}/${SUBDIR} ${OUT}/${SUBDIR}/${PATTERN})
if(NOT generated)
  message(FATAL_ERROR "${tool_name} wrote nothing into ${OUT}/${SUBDIR}")
endif()
file(GLOB committed RELATIVE ${ASSETS}/${SUBDIR} ${ASSETS}/${SUBDIR}/${PATTERN})
set(stale "")
foreach(f IN LISTS generated)
  if(NOT EXISTS ${ASSETS}/${SUBDIR}/${f})
    list(APPEND stale "${SUBDIR}/${f} (missing)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${SUBDIR}/${f} ${ASSETS}/${SUBDIR}/${f}
    RESULT_VARIABLE differs)
  if(differs)
    list(APPEND stale ${SUBDIR}/${f})
  endif()
endforeach()
foreach(f IN LISTS committed)
  if(NOT f IN_LIST generated)
    list(APPEND stale "${SUBDIR}/${f} (no longer made: delete it)")
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " shown)
  message(FATAL_ERROR "${WHAT} are out of date:\n  ${shown}\n"
    "Refresh them with `${tool_name} --out assets` run from the repository top (or tools/regen), "
    "then commit the result.")
endif()
