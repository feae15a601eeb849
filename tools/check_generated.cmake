# Runs scenegen into a scratch folder and compares each file it writes with the committed copy
# under assets/, so a change to the generator or the slot table cannot land without its output.
#   cmake -DSCENEGEN=... -DOUT=scratch-dir -DASSETS=assets-dir -P check_generated.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${SCENEGEN} --out ${OUT} RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scenegen --out ${OUT} failed (exit ${status}):\n${err}")
endif()
file(GLOB_RECURSE generated RELATIVE ${OUT} ${OUT}/*)
if(NOT generated)
  message(FATAL_ERROR "scenegen wrote no files into ${OUT}")
endif()
set(stale "")
foreach(f IN LISTS generated)
  if(NOT EXISTS ${ASSETS}/${f})
    list(APPEND stale "${f} (missing)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files --ignore-eol ${OUT}/${f} ${ASSETS}/${f}
    RESULT_VARIABLE differs)
  if(differs)
    list(APPEND stale ${f})
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " shown)
  message(FATAL_ERROR "Generated asset files are out of date:\n  ${shown}\n"
    "Refresh them with `scenegen --out assets` run from the repository top (or tools/regen), "
    "then commit the result.")
endif()
