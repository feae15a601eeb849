# Runs navbake into a scratch folder and compares each mesh byte for byte with the committed
# copy under assets/nav/; a committed mesh the tool no longer writes is stale too (its level was
# edited), and would only be dead weight in the assets.
#   cmake -DNAVBAKE=... -DOUT=scratch-dir -DASSETS=assets-dir -P check_navmeshes.cmake
cmake_minimum_required(VERSION 3.25)  # script mode sets no policies by itself; IN_LIST needs them
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${NAVBAKE} --out ${OUT} --assets ${ASSETS}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "navbake --out ${OUT} failed (exit ${status}):\n${err}")
endif()
file(GLOB generated RELATIVE ${OUT}/nav ${OUT}/nav/*.navmesh)
if(NOT generated)
  message(FATAL_ERROR "navbake wrote no meshes into ${OUT}/nav")
endif()
file(GLOB committed RELATIVE ${ASSETS}/nav ${ASSETS}/nav/*.navmesh)
set(stale "")
foreach(f IN LISTS generated)
  if(NOT EXISTS ${ASSETS}/nav/${f})
    list(APPEND stale "nav/${f} (missing)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/nav/${f} ${ASSETS}/nav/${f}
    RESULT_VARIABLE differs)
  if(differs)
    list(APPEND stale nav/${f})
  endif()
endforeach()
foreach(f IN LISTS committed)
  if(NOT f IN_LIST generated)
    list(APPEND stale "nav/${f} (no longer made: delete it)")
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " shown)
  message(FATAL_ERROR "Baked navigation meshes are out of date:\n  ${shown}\n"
    "Refresh them with `navbake --out assets` run from the repository top (or tools/regen), "
    "then commit the result.")
endif()
