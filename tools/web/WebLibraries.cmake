# The web build's libraries (the `web` preset: Debian's emscripten through
# tools/web/toolchain.cmake), as tools/web/deps.sh built them for wasm, under the names the
# native build's find_package calls give; and the compiler flags every wasm object needs.

set(SHOOTER_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps" CACHE PATH "The libraries tools/web/deps.sh built")

# C++ exceptions are off in emscripten unless asked for; the game and CLI11 throw.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Its libc++ has only <experimental/coroutine> (platform/core/Coroutine.h), which its clang
# still takes, with a warning at every coroutine.
add_compile_options(-Wno-deprecated-experimental-coroutine)

# A library that deps.sh built: the archives by full path (emcc's -lSDL2 would switch on its
# own SDL port, which downloads) and its include folder.
function(shooter_web_library target folder include)
  set(libs)
  foreach(lib IN LISTS ARGN)
    set(file "${SHOOTER_WEB_DEPS}/${folder}/lib/lib${lib}.a")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${file} is missing: run tools/web/deps.sh")
    endif()
    list(APPEND libs "${file}")
  endforeach()
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${libs})
  set_target_properties(${target} PROPERTIES SHOOTER_INCLUDE "${SHOOTER_WEB_DEPS}/${folder}/include/${include}")
endfunction()
shooter_web_library(web_bullet bullet bullet BulletDynamics BulletCollision LinearMath)
shooter_web_library(web_detour detour recastnavigation Detour)
get_target_property(BULLET_INCLUDE_DIRS web_bullet SHOOTER_INCLUDE)
set(BULLET_LIBRARIES web_bullet)
# Detour alone: navigation takes every level's mesh from its bake (Web.cmake).
get_target_property(RECAST_INCLUDE_DIR web_detour SHOOTER_INCLUDE)
set(DETOUR_LIB web_detour)
set(RECAST_LIB "")
shooter_web_library(web_sdl2 sdl2 SDL2 SDL2)
shooter_web_library(web_sdl2_mixer sdl2_mixer SDL2 SDL2_mixer)
# What a page that links them needs: WebGL2 only, and the JS functions SDL's audio calls, which
# emscripten keeps only when asked. Their names start with '$', so they go in a file: a shell
# would take them for variables.
set(funcs_file "${CMAKE_BINARY_DIR}/sdl-library-funcs.json")
file(WRITE "${funcs_file}" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(SHOOTER_WEB_SDL_LINK_OPTIONS -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${funcs_file}")

# Header-only host libraries: their folders alone, through links, so that the host's
# /usr/include (glibc's headers) never comes before emscripten's.
set(host_include "${CMAKE_BINARY_DIR}/host-include")
foreach(header nlohmann/json.hpp CLI/CLI.hpp)
  get_filename_component(dir "${header}" DIRECTORY)
  find_path(found_${dir} "${header}" PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT found_${dir})
    message(FATAL_ERROR "${header} is missing: install nlohmann-json3-dev and libcli11-dev (tools/deps.sh)")
  endif()
  file(MAKE_DIRECTORY "${host_include}")
  file(CREATE_LINK "${found_${dir}}/${dir}" "${host_include}/${dir}" SYMBOLIC)
endforeach()
foreach(target nlohmann_json::nlohmann_json CLI11::CLI11)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE "${host_include}")
endforeach()
