# Runs soundgen into a scratch folder and compares each sound byte for byte with the committed
# copy under assets/sounds/; a committed sound the tool no longer writes is stale too, since the
# game would still find and play it.
#   cmake -DSOUNDGEN=... -DOUT=scratch-dir -DASSETS=assets-dir -P check_sounds.cmake
cmake_minimum_required(VERSION 3.25)  # script mode sets no policies by itself; IN_LIST needs them
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${SOUNDGEN} --out ${OUT} RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "soundgen --out ${OUT} failed (exit ${status}):\n${err}")
endif()
file(GLOB generated RELATIVE ${OUT}/sounds ${OUT}/sounds/*.wav)
if(NOT generated)
  message(FATAL_ERROR "soundgen wrote no sounds into ${OUT}/sounds")
endif()
file(GLOB committed RELATIVE ${ASSETS}/sounds ${ASSETS}/sounds/*.wav)
set(stale "")
foreach(f IN LISTS generated)
  if(NOT EXISTS ${ASSETS}/sounds/${f})
    list(APPEND stale "sounds/${f} (missing)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/sounds/${f} ${ASSETS}/sounds/${f}
    RESULT_VARIABLE differs)
  if(differs)
    list(APPEND stale sounds/${f})
  endif()
endforeach()
foreach(f IN LISTS committed)
  if(NOT f IN_LIST generated)
    list(APPEND stale "sounds/${f} (no longer generated: delete it)")
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " shown)
  message(FATAL_ERROR "Generated sound files are out of date:\n  ${shown}\n"
    "Refresh them with `soundgen --out assets` run from the repository top (or tools/regen), "
    "then commit the result.")
endif()
