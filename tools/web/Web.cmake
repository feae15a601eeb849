# The web build (the `web` preset: Debian's emscripten through tools/web/toolchain.cmake). The
# engine and the game from the same sources as the native build, with the libraries that
# tools/web/deps.sh built for wasm, and what runs under node: `shooter` without a window (the
# scripted runs and the bot) and the tests that hold its traces against the native ones.
# Included by the top-level CMakeLists.txt in place of its own targets.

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

# The engine without its window layer; physics/ and nav/ alone see Bullet and Detour.
file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "src/platform/(desktop|physics|nav)/")
add_library(engine OBJECT ${ENGINE_SOURCES})
target_include_directories(engine PUBLIC src)
target_link_libraries(engine PUBLIC nlohmann_json::nlohmann_json)
file(GLOB PHYSICS_SOURCES CONFIGURE_DEPENDS src/platform/physics/*.cpp)
add_library(engine_physics OBJECT ${PHYSICS_SOURCES})
get_target_property(bullet_include web_bullet SHOOTER_INCLUDE)
target_include_directories(engine_physics PUBLIC src PRIVATE "${bullet_include}")
target_link_libraries(engine_physics PUBLIC nlohmann_json::nlohmann_json web_bullet)
# Navigation takes every level's mesh from its bake (assets/nav/): Detour only, no Recast.
file(GLOB NAV_SOURCES CONFIGURE_DEPENDS src/platform/nav/*.cpp)
add_library(engine_nav OBJECT ${NAV_SOURCES})
get_target_property(detour_include web_detour SHOOTER_INCLUDE)
target_include_directories(engine_nav PUBLIC src PRIVATE "${detour_include}")
target_compile_definitions(engine_nav PRIVATE SHOOTER_NAV_BAKED_ONLY=1)
target_link_libraries(engine_nav PUBLIC nlohmann_json::nlohmann_json web_detour)
target_link_libraries(engine PUBLIC engine_physics engine_nav)

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS src/game/*.cpp)
add_library(game OBJECT ${GAME_SOURCES})
target_include_directories(game PUBLIC src/game)
target_link_libraries(game PUBLIC engine)

file(GLOB APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX "app/main.cpp$")
add_library(app_lib OBJECT ${APP_SOURCES})
target_link_libraries(app_lib PUBLIC game CLI11::CLI11)
target_include_directories(app_lib PUBLIC app)
target_compile_definitions(app_lib PUBLIC SHOOTER_VERSION="${PROJECT_VERSION}"
  SHOOTER_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")

# Under node the program works on the host's files and environment as the native one does: the
# assets folder in place, the script and the data folder at the paths given (or the user's data
# folder), saves renamed into place on disk. Nothing to package, and nothing to relink when an
# asset changes.
add_executable(shooter app/headless/main.cpp)
target_link_libraries(shooter PRIVATE app_lib game engine engine_physics engine_nav)
target_link_options(shooter PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  --pre-js ${PROJECT_SOURCE_DIR}/app/headless/host_env.js)
set_property(TARGET shooter APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/app/headless/host_env.js)

if(SHOOTER_TESTS)
  enable_testing()
  add_subdirectory(tests/web)
endif()
