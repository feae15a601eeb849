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

if(SHOOTER_TESTS)
  enable_testing()
  add_subdirectory(tests/web)
endif()
