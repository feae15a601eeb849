# The window's smoke run: tools/screenshots.script in a real window on a virtual display
# (Xvfb, Mesa's software OpenGL). Each picture must be there and must hold a picture: a blank
# or single-colour 1280x720 frame compresses to a few kilobytes.
find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  message("xvfb-run is not installed: skipped")
  return()  # with the skip text below, CTest reports it skipped
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${XVFB_RUN} -a -n 120 -s "-screen 0 1280x720x24" ${SHOOTER} --script ${SCRIPT} --fast --data-dir ${WORK}/data
  WORKING_DIRECTORY ${WORK}
  OUTPUT_FILE ${WORK}/trace.txt ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "screenshots: exit status ${status}\n${err}")
endif()
# Graphics Auto keeps its step in a run at a fixed frame time, so the pictures are the same
# however busy the machine is.
set(prefs "")
if(EXISTS ${WORK}/data/prefs.json)
  file(READ ${WORK}/data/prefs.json prefs)
endif()
if(prefs MATCHES "auto_step")
  message(FATAL_ERROR "screenshots: Graphics Auto changed its step in a --fast run\n${prefs}")
endif()
file(STRINGS ${SCRIPT} shots REGEX "^screenshot ")
list(LENGTH shots expected)
if(expected EQUAL 0)
  message(FATAL_ERROR "screenshots: ${SCRIPT} takes no screenshots")
endif()
foreach(line ${shots})
  string(REGEX REPLACE "^screenshot +" "" png "${line}")
  if(NOT EXISTS ${WORK}/${png})
    message(FATAL_ERROR "screenshots: ${png} was not written\n${err}")
  endif()
  file(SIZE ${WORK}/${png} bytes)
  if(bytes LESS 20000)
    message(FATAL_ERROR "screenshots: ${png} is nearly blank (${bytes} bytes)")
  endif()
endforeach()
# The views level with the horizon: structure over it in every one.
file(GLOB horizons ${WORK}/horizon_*.png)
if(horizons)
  execute_process(COMMAND ${CHECK} ${horizons} ERROR_VARIABLE why RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "screenshots: an empty horizon\n${why}")
  endif()
endif()
message("screenshots: ${expected} pictures in ${WORK}")
