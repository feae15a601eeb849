# The rest of the web build, after the top-level CMakeLists.txt has made the engine, the game
# and app_lib from WebLibraries.cmake's libraries: what runs under node, `shooter` without a
# window (the scripted runs and the bot), and the tests that hold it against the native build.

# No Recast here (WebLibraries.cmake): meshes come from the assets' bakes only.
target_compile_definitions(engine_nav PRIVATE SHOOTER_NAV_BAKED_ONLY=1)

# Under node the program works on the host's files and environment as the native one does: the
# assets folder in place, the script and the data folder at the paths given (or the user's data
# folder), saves renamed into place on disk. Nothing to package, and nothing to relink when an
# asset changes.
add_executable(shooter app/headless/main.cpp)
target_link_libraries(shooter PRIVATE app_lib game engine engine_physics engine_nav)
target_link_options(shooter PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  --pre-js ${PROJECT_SOURCE_DIR}/app/headless/host_env.js)
set_property(TARGET shooter APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/app/headless/host_env.js)

# --- The page: the game in a phone's browser --------------------------------------------------
# The front end built for WebGL2 (OpenGL ES 3.0 through emscripten), the web front end
# on it, and the program that plays in the page, written with the page's files into
# SHOOTER_WEB_PAGE: index.html beside what it loads.
set(SHOOTER_WEB_PAGE "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the page is put together")
get_target_property(sdl_include web_sdl2 SHOOTER_INCLUDE)
get_target_property(mixer_include web_sdl2_mixer SHOOTER_INCLUDE)
find_path(SHOOTER_STB_INCLUDE stb_truetype.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT SHOOTER_STB_INCLUDE)
  message(FATAL_ERROR "stb_truetype.h is missing: install libstb-dev (tools/deps.sh)")
endif()
# A front end's library headers: SDL2's before emscripten's own SDL 1 headers, which emcc puts
# on every include path; stb's folder holds nothing but stb.
function(shooter_web_front_end target)
  target_include_directories(${target} BEFORE PRIVATE "${mixer_include}" "${sdl_include}")
  target_include_directories(${target} SYSTEM PRIVATE "${SHOOTER_STB_INCLUDE}")
endfunction()

file(GLOB_RECURSE FRONTEND_SOURCES CONFIGURE_DEPENDS src/platform/frontend/*.cpp)
add_library(engine_frontend OBJECT ${FRONTEND_SOURCES})
shooter_include_root(${CMAKE_BINARY_DIR}/include/frontend frontend)
target_include_directories(engine_frontend PUBLIC ${CMAKE_BINARY_DIR}/include/frontend)
target_link_libraries(engine_frontend PUBLIC engine PRIVATE web_sdl2_mixer web_sdl2)
shooter_web_front_end(engine_frontend)

# The web front end stands on the window's: its root holds both.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
add_library(engine_web OBJECT ${WEB_SOURCES})
shooter_include_root(${CMAKE_BINARY_DIR}/include/web frontend web)
target_include_directories(engine_web PUBLIC ${CMAKE_BINARY_DIR}/include/web)
target_link_libraries(engine_web PUBLIC engine_frontend)
shooter_web_front_end(engine_web)

# The fonts the renderer bakes, from fonts-dejavu-core, packaged at /fonts. Whole, the two are
# 720 KB of the download gzipped; the page gets them cut down (pyftsubset, fonttools) to the
# glyphs the renderer bakes: Latin-1 and the symbols Font.cpp lists, read from there so that a
# symbol added to the UI comes along. No hinting: stb_truetype draws without it.
find_program(SHOOTER_PYFTSUBSET pyftsubset)
if(NOT SHOOTER_PYFTSUBSET)
  message(FATAL_ERROR "pyftsubset is missing: install fonttools (tools/web/deps.sh)")
endif()
set(font_source ${PROJECT_SOURCE_DIR}/src/platform/frontend/render/Font.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${font_source})
file(READ ${font_source} font_code)
if(NOT font_code MATCHES "for \\(int c : {(0x[0-9A-Fa-f]+(, *0x[0-9A-Fa-f]+)*)}\\)")
  message(FATAL_ERROR "${font_source}: the list of symbols the renderer bakes is not where Web.cmake looks")
endif()
string(REGEX REPLACE "0x([0-9A-Fa-f]+)" "U+\\1" font_symbols "${CMAKE_MATCH_1}")
string(REPLACE " " "" font_symbols "${font_symbols}")
set(font_unicodes "U+0020-007E,U+00A0-00FF,${font_symbols}")
set(fonts)
set(font_files)
foreach(font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  find_file(font_${font} ${font} PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT font_${font})
    message(FATAL_ERROR "${font} is missing: install fonts-dejavu-core (tools/deps.sh)")
  endif()
  set(cut ${CMAKE_BINARY_DIR}/fonts/${font})
  add_custom_command(OUTPUT ${cut}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND ${SHOOTER_PYFTSUBSET} ${font_${font}} --unicodes=${font_unicodes} --no-hinting --drop-tables+=FFTM
            --output-file=${cut}
    DEPENDS ${font_${font}} ${font_source} COMMENT "Cutting ${font} down to the glyphs the renderer bakes")
  list(APPEND fonts "SHELL:--preload-file ${cut}@/fonts/${font}")
  list(APPEND font_files ${cut})
endforeach()
add_custom_target(page_fonts DEPENDS ${font_files})

add_executable(shooter_page app/web/main.cpp)
set_target_properties(shooter_page PROPERTIES OUTPUT_NAME shooter RUNTIME_OUTPUT_DIRECTORY "${SHOOTER_WEB_PAGE}")
target_link_libraries(shooter_page PRIVATE app_lib game engine engine_physics engine_nav engine_frontend engine_web)
target_link_options(shooter_page PRIVATE ${SHOOTER_WEB_SDL_LINK_OPTIONS} -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_RUNTIME_METHODS=[FS,ccall]" "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets" ${fonts})
file(GLOB_RECURSE page_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET shooter_page APPEND PROPERTY LINK_DEPENDS ${page_assets} ${font_files})
add_dependencies(shooter_page page_fonts)

# The icons, drawn by a tool of ours (run under node), and the page put together around the
# program: index.html, its script, the manifest and the service worker (tools/web/page.cmake).
add_executable(icongen tools/icongen/icongen.cpp)
target_include_directories(icongen SYSTEM PRIVATE "${SHOOTER_STB_INCLUDE}")
target_link_options(icongen PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node)
set(page_icons)
foreach(icon icon-180.png icon-192.png icon-512.png icon-maskable-512.png)
  list(APPEND page_icons "${SHOOTER_WEB_PAGE}/${icon}")
endforeach()
add_custom_command(OUTPUT ${page_icons}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${SHOOTER_WEB_PAGE}"
  COMMAND node --no-experimental-fetch $<TARGET_FILE:icongen> "${SHOOTER_WEB_PAGE}"
  DEPENDS icongen COMMENT "Drawing the page's icons")
set(page_src "${PROJECT_SOURCE_DIR}/src/platform/web/page")
file(GLOB page_sources CONFIGURE_DEPENDS "${page_src}/*")
add_custom_command(OUTPUT "${SHOOTER_WEB_PAGE}/index.html" "${SHOOTER_WEB_PAGE}/sw.js"
  COMMAND ${CMAKE_COMMAND} -DSRC=${page_src} -DOUT=${SHOOTER_WEB_PAGE} -P ${PROJECT_SOURCE_DIR}/tools/web/page.cmake
  DEPENDS shooter_page ${page_icons} ${page_sources} ${PROJECT_SOURCE_DIR}/tools/web/page.cmake
  COMMENT "Putting the web page together in ${SHOOTER_WEB_PAGE}")
add_custom_target(web_page ALL DEPENDS "${SHOOTER_WEB_PAGE}/index.html")

if(SHOOTER_TESTS)
  enable_testing()
  add_subdirectory(tests/web)
endif()
