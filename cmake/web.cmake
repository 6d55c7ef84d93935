# The browser version: the same engine and game compiled with emscripten for WebGL 2, linked
# against the platform libraries tools/web/deps.sh built from Debian's source packages.
# Configured by tools/web/build.sh; the page, its script, the WebAssembly and the preloaded data
# go to QUARNEL_WEB_OUT.
include("${QUARNEL_WEB_DEPS}/deps.cmake")

# Routines hand over to each other by tail call (symmetric transfer of coroutines).
add_compile_options(-Wall -Wextra -Wno-unused-parameter -fexceptions -mtail-call)
# Where the toolchain's libc++ still lacks <coroutine>, a small header supplies it.
include(CheckIncludeFileCXX)
check_include_file_cxx(coroutine QUARNEL_HAS_COROUTINE "-std=c++20")
set(WEB_COMPAT_INCLUDE "")
if(NOT QUARNEL_HAS_COROUTINE)
  set(WEB_COMPAT_INCLUDE "${CMAKE_SOURCE_DIR}/src/engine/platform/compat")
  add_compile_options(-Wno-deprecated-experimental-coroutine)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/game_folders.cmake")
set(web_globs src/engine/*.cpp src/records/*.cpp)
foreach(f ${QUARNEL_GAME_FOLDERS})
  list(APPEND web_globs src/${f}/*.cpp)
endforeach()
file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS ${web_globs})
add_executable(quarnel ${WEB_SOURCES} app/game_setup.cpp app/game_components.cpp app/main.cpp)
target_include_directories(quarnel SYSTEM PRIVATE ${WEB_COMPAT_INCLUDE} "${WEB_SDL2_PREFIX}/include/SDL2"
  ${WEB_BULLET_INCLUDE} ${WEB_RECAST_INCLUDE} ${WEB_HEADERS})
target_include_directories(quarnel PRIVATE src app)
target_compile_definitions(quarnel PRIVATE QUARNEL_VERSION="${PROJECT_VERSION}" QUARNEL_CONTENT_DIR="/content")
target_link_libraries(quarnel PRIVATE "${WEB_SDL2_PREFIX}/lib/libSDL2.a" ${WEB_BULLET_LIBS} ${WEB_RECAST_LIBS})

set(WEB_FONTS /usr/share/fonts/truetype/dejavu)
set_target_properties(quarnel PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${QUARNEL_WEB_OUT}")
target_link_options(quarnel PRIVATE
  -fexceptions -mtail-call
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=8388608
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -lopenal -lidbfs.js
  "-sEXPORTED_FUNCTIONS=['_main','_quarnel_page_visibility','_quarnel_page_closing','_quarnel_safe_area','_quarnel_pixel_ratio','_quarnel_fullscreen_state','_quarnel_control_at','_quarnel_pointer_lock_lost','_quarnel_back','_quarnel_read','_quarnel_run','_quarnel_store_result']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS','IDBFS','addRunDependency','removeRunDependency']"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans.ttf@${WEB_FONTS}/DejaVuSans.ttf"
  "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans-Bold.ttf@${WEB_FONTS}/DejaVuSans-Bold.ttf")
option(QUARNEL_WEB_PROFILING "keep the WebAssembly's function names for CPU profiles" OFF)
if(QUARNEL_WEB_PROFILING)
  target_link_options(quarnel PRIVATE --profiling-funcs)
endif()
set_property(TARGET quarnel APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/content/scene.json")

# Debian links the stb implementations from its libstb; the browser build compiles the same
# headers' implementations into the page instead.
file(WRITE "${CMAKE_BINARY_DIR}/stb_implementations.c"
  "#define STB_PERLIN_IMPLEMENTATION\n#include <stb_perlin.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
target_sources(quarnel PRIVATE "${CMAKE_BINARY_DIR}/stb_implementations.c")

# Most of a source file's compile time here is spent parsing the standard library, glm and
# nlohmann/json again; a precompiled header parses them once for the whole build.
set(WEB_PCH algorithm chrono cmath filesystem functional map memory optional random string
  unordered_map variant vector glm/glm.hpp nlohmann/json.hpp)
list(TRANSFORM WEB_PCH REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:<\\1$<ANGLE-R>>")
target_precompile_headers(quarnel PRIVATE ${WEB_PCH})
