# The web build's toolchain: Debian's emscripten, as emcmake sets it up, and faster to
# configure with (a configure check starts emcc's Python several times; SDL runs 150 checks).
set(EMSCRIPTEN_ROOT_PATH "/usr/share/emscripten" CACHE PATH "Debian's emscripten")
if(NOT EXISTS "${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "No emscripten in ${EMSCRIPTEN_ROOT_PATH}: run tools/web/deps.sh")
endif()

# emcc's JS optimizer needs Debian's acorn, which only Debian's own node finds by itself. The
# system Python, not one a version manager puts first on PATH, which costs a shell per start.
set(SHOOTER_EMCC_ENV NODE_PATH=/usr/share/nodejs EMCC_SKIP_SANITY_CHECK=1)
if(EXISTS /usr/bin/python3)
  list(APPEND SHOOTER_EMCC_ENV EMSDK_PYTHON=/usr/bin/python3)
endif()
foreach(assignment IN LISTS SHOOTER_EMCC_ENV)
  string(REGEX MATCH "^([^=]*)=(.*)$" _ "${assignment}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()
# The same for whoever starts the build later.
set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;${SHOOTER_EMCC_ENV}")
set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")

# Every check's project reads this file again. Known versions spare emscripten's file its two
# `emcc -v` there; its `em-config CACHE`, which it runs each time, is answered once per configure.
if(NOT EMSCRIPTEN_VERSION)
  execute_process(COMMAND emcc -v RESULT_VARIABLE rc ERROR_VARIABLE out OUTPUT_QUIET)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "emcc \\([^)]*\\) ([0-9.]+)")
    message(FATAL_ERROR "emcc -v failed: ${out}")
  endif()
  set(EMSCRIPTEN_VERSION "${CMAKE_MATCH_1}")
  string(REGEX MATCH "clang version ([0-9.]+)" _ "${out}")
  set(CMAKE_C_COMPILER_VERSION "${CMAKE_MATCH_1}")
  set(CMAKE_CXX_COMPILER_VERSION "${CMAKE_MATCH_1}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EMSCRIPTEN_ROOT_PATH EMSCRIPTEN_VERSION CMAKE_C_COMPILER_VERSION
     CMAKE_CXX_COMPILER_VERSION)
if(NOT DEFINED ENV{SHOOTER_EM_CACHE})
  find_program(SHOOTER_EM_CONFIG em-config REQUIRED)
  execute_process(COMMAND "${SHOOTER_EM_CONFIG}" CACHE RESULT_VARIABLE rc OUTPUT_VARIABLE cache
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "em-config CACHE failed")
  endif()
  set(shim "${CMAKE_BINARY_DIR}/CMakeFiles/em-config-once")
  file(WRITE "${shim}/em-config"
       "#!/bin/sh\n[ \"$*\" = CACHE ] && exec echo \"$SHOOTER_EM_CACHE\"\nexec '${SHOOTER_EM_CONFIG}' \"$@\"\n")
  file(CHMOD "${shim}/em-config" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
       WORLD_READ WORLD_EXECUTE)
  set(ENV{SHOOTER_EM_CACHE} "${cache}")
  set(ENV{PATH} "${shim}:$ENV{PATH}")
endif()

include("${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")

# Node's built-in fetch would take the .wasm file's path for a URL.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch CACHE STRING "Runs the built programs")
