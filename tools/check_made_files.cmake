# Runs a generator into a scratch folder and compares each file it writes that matches FILES
# byte for byte with the committed copy under the assets; a committed file matching FILES that
# the tool no longer writes is stale too (the game would still find it, or it would only be dead
# weight). IGNORE_EOL compares text files without regard to line endings.
#   cmake -DTOOL=... "-DTOOL_ARGS=--assets;dir" -DOUT=scratch-dir -DASSETS=assets-dir
#         "-DFILES=sounds/*.wav" -DWHAT="Generated sound files" [-DIGNORE_EOL=ON] -P check_made_files.cmake
cmake_minimum_required(VERSION 3.25)  # script mode sets no policies by itself; IN_LIST needs them
get_filename_component(tool_name ${TOOL} NAME)
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${TOOL} --out ${OUT} ${TOOL_ARGS}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${tool_name} --out ${OUT} failed (exit ${status}):\n${err}")
endif()
set(generated "")
set(committed "")
foreach(pattern IN LISTS FILES)
  file(GLOB made RELATIVE ${OUT} ${OUT}/${pattern})
  file(GLOB kept RELATIVE ${ASSETS} ${ASSETS}/${pattern})
  list(APPEND generated ${made})
  list(APPEND committed ${kept})
endforeach()
if(NOT generated)
  message(FATAL_ERROR "${tool_name} wrote nothing matching ${FILES} into ${OUT}")
endif()
set(compare compare_files)
if(IGNORE_EOL)
  list(APPEND compare --ignore-eol)
endif()
set(stale "")
foreach(f IN LISTS generated)
  if(NOT EXISTS ${ASSETS}/${f})
    list(APPEND stale "${f} (missing)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E ${compare} ${OUT}/${f} ${ASSETS}/${f} RESULT_VARIABLE differs)
  if(differs)
    list(APPEND stale ${f})
  endif()
endforeach()
foreach(f IN LISTS committed)
  if(NOT f IN_LIST generated)
    list(APPEND stale "${f} (no longer made: delete it)")
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " shown)
  message(FATAL_ERROR "${WHAT} are out of date:\n  ${shown}\n"
    "Refresh them with `${tool_name} --out assets` run from the repository top (or tools/regen), "
    "then commit the result.")
endif()
