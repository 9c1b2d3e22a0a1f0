# The web build's program: tether.js and tether.wasm beside the page of our own (web/index.html), the
# assets packed into tether.data. emcc's own .html output is not used.
add_executable(tether ${CMAKE_CURRENT_SOURCE_DIR}/main_web.cpp)
target_link_libraries(tether PRIVATE tether_engine)
target_compile_definitions(tether PRIVATE TETHER_VERSION="${PROJECT_VERSION}")
set(TETHER_WEB_OUTPUT_DIR "${CMAKE_BINARY_DIR}" CACHE PATH "Where the page, tether.js, tether.wasm and tether.data go")
set_target_properties(tether PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${TETHER_WEB_OUTPUT_DIR}")
target_link_options(tether PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=ccall
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/phone.js"
  "SHELL:--preload-file ${TETHER_ASSETS_DIR}@/assets")
# The packed assets are made at link time: any asset that changes relinks.
file(GLOB_RECURSE TETHER_WEB_ASSETS CONFIGURE_DEPENDS ${TETHER_ASSETS_DIR}/*)
set_property(TARGET tether APPEND PROPERTY LINK_DEPENDS ${TETHER_WEB_ASSETS} ${CMAKE_SOURCE_DIR}/web/index.html
  ${CMAKE_SOURCE_DIR}/web/phone.js)
add_custom_command(TARGET tether POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/index.html $<TARGET_FILE_DIR:tether>/index.html)
