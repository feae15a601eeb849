# The game in a window with no display to show it on: one line saying so, pointing at
# --headless, and a failing exit status, not a game played on unseen until it is killed.
#   cmake -DSHOOTER=FILE -DWORK=DIR -P no_display.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/two.script "frames 2\n")
foreach(run "--data-dir;${WORK}/data" "--script;${WORK}/two.script;--data-dir;${WORK}/data")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
            SDL_AUDIODRIVER=dummy ${SHOOTER} ${run}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 20)
  string(REGEX MATCHALL "no display found" said "${err}")
  list(LENGTH said lines)
  if(status EQUAL 0 OR NOT status MATCHES "^[0-9]+$" OR NOT lines EQUAL 1 OR NOT err MATCHES "no display found[^\n]*--headless")
    message(FATAL_ERROR "shooter ${run} with no display: exit status ${status}, stderr:\n${err}")
  endif()
  message("shooter ${run}: exit status ${status}")
endforeach()
