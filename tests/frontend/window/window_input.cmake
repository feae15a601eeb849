# The window driven by real X input: window_input_test on a virtual display of its own (Xvfb,
# Mesa's software OpenGL), its pointer and keys moved by xdotool.
find_program(XVFB_RUN xvfb-run)
find_program(XDOTOOL xdotool)
if(NOT XVFB_RUN OR NOT XDOTOOL)
  message("xvfb-run or xdotool is not installed: skipped")
  return()  # with the skip text below, CTest reports it skipped
endif()
# A display number of its own to start from: two xvfb-run -a started at one moment can take
# the same free number, and one of them then finds no display.
execute_process(
  COMMAND ${XVFB_RUN} -a -n 140 -s "-screen 0 1280x720x24" ${TEST}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "window input: exit status ${status}\n${out}\n${err}")
endif()
message("${out}")
