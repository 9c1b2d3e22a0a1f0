# The web build's program and the folder a web server publishes (TETHER_WEB_OUTPUT_DIR):
# 1. tether_web_assets: assets/ as the page ships them (scripts/web-assets.cjs: compact JSON, the font
#    cut to the glyphs the game draws, no notes or tools), packed into tether.data by the link;
# 2. tether: tether.js, tether.wasm and tether.data, linked into link/ of this build folder;
# 3. tether_web (built by default): scripts/web-publish.cjs makes the published folder from them and
#    web/: content-hashed names, the page, the service worker and its file list, the web app manifest
#    and its icons, and a .br and .gz twin of each file that compresses.
find_program(TETHER_NODE NAMES node nodejs REQUIRED)
set(TETHER_WEB_OUTPUT_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "The published folder: the page and every file it loads")
set(_stage "${CMAKE_CURRENT_BINARY_DIR}/web-assets")
set(_stamp "${CMAKE_CURRENT_BINARY_DIR}/web-assets.stamp")
set(_link "${CMAKE_CURRENT_BINARY_DIR}/link")

# Runs on every build (it reads assets/ and the sources' UI strings, a fraction of a second) and touches
# the stamp only when a shipped file changed, so an unchanged tree does not relink.
add_custom_target(tether_web_assets
  COMMAND ${TETHER_NODE} ${CMAKE_SOURCE_DIR}/scripts/web-assets.cjs ${TETHER_ASSETS_DIR} ${_stage} ${_stamp}
          --scan ${CMAKE_SOURCE_DIR}/src
  BYPRODUCTS ${_stamp}
  COMMENT "Assets for the page"
  VERBATIM)

add_executable(tether ${CMAKE_CURRENT_SOURCE_DIR}/main_web.cpp)
add_dependencies(tether tether_web_assets)
target_link_libraries(tether PRIVATE tether_engine)
target_compile_definitions(tether PRIVATE TETHER_VERSION="${PROJECT_VERSION}")
set_target_properties(tether PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${_link}")
target_link_options(tether PRIVATE
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=ccall
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/phone.js"
  "SHELL:--preload-file ${_stage}@/assets")
set_property(TARGET tether APPEND PROPERTY LINK_DEPENDS ${_stamp} ${CMAKE_SOURCE_DIR}/web/phone.js)

file(GLOB TETHER_WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
add_custom_target(tether_web ALL
  COMMAND ${TETHER_NODE} ${CMAKE_SOURCE_DIR}/scripts/web-publish.cjs ${_link} ${CMAKE_SOURCE_DIR}/web
          ${TETHER_WEB_OUTPUT_DIR} --icon-source ${CMAKE_SOURCE_DIR}/docs/level_01.png
  DEPENDS tether ${TETHER_WEB_PAGE} ${CMAKE_SOURCE_DIR}/scripts/web-publish.cjs
  COMMENT "Publishing the page to ${TETHER_WEB_OUTPUT_DIR}"
  VERBATIM)
