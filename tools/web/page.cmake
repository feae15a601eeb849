# Puts the web page together in OUT, where the build wrote the program (shooter.js, .wasm and
# .data) and icongen the icons: the page's own files from SRC (src/platform/web/page/), with
# index.html told the sizes of what it downloads and the service worker the files it keeps,
# both under the build's version (a hash of every file), so that no browser mixes two builds.
#   cmake -DSRC=DIR -DOUT=DIR -P page.cmake
foreach(file shooter-page.js manifest.webmanifest)
  configure_file(${SRC}/${file} ${OUT}/${file} COPYONLY)
endforeach()

set(downloads shooter.wasm shooter.data shooter.js)
set(versioned shooter-page.js ${downloads})
set(plain manifest.webmanifest icon-180.png icon-192.png icon-512.png icon-maskable-512.png)
set(hashes "")
foreach(file ${versioned} ${plain})
  if(NOT EXISTS ${OUT}/${file})
    message(FATAL_ERROR "web page: ${OUT}/${file} is missing")
  endif()
  file(SHA256 ${OUT}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
endforeach()
foreach(template index.html sw.js)
  file(SHA256 ${SRC}/${template} hash)
  string(APPEND hashes "${template} ${hash}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 PAGE_VERSION)

set(sizes "")
foreach(file ${downloads})
  file(SIZE ${OUT}/${file} size)
  list(APPEND sizes "\"${file}\": ${size}")
endforeach()
list(JOIN sizes ", " sizes)
set(PAGE_FILES "{\"version\": \"${PAGE_VERSION}\", \"files\": {${sizes}}}")

set(cached "\"./\"" "\"index.html\"")
foreach(file ${versioned})
  list(APPEND cached "\"${file}?v=${PAGE_VERSION}\"")
endforeach()
foreach(file ${plain})
  list(APPEND cached "\"${file}\"")
endforeach()
list(JOIN cached ", " PAGE_CACHED)
set(PAGE_CACHED "[${PAGE_CACHED}]")

configure_file(${SRC}/index.html ${OUT}/index.html @ONLY)
configure_file(${SRC}/sw.js ${OUT}/sw.js @ONLY)
message("web page: ${OUT}/index.html (version ${PAGE_VERSION})")
