# The browser build (emscripten): where the WebAssembly libraries are (scripts/web-libs builds
# them into VELMORA_WEB_LIBS), the flags every file needs, and the page's files. Included by the
# top-level CMakeLists.txt before anything looks for a library; the find_package calls of the
# other CMakeLists.txt files find the libraries through these settings, unchanged.
if(NOT VELMORA_WEB_LIBS OR NOT EXISTS "${VELMORA_WEB_LIBS}/.complete")
  message(FATAL_ERROR "VELMORA_WEB_LIBS must name the prefix scripts/web-libs printed")
endif()

# Searches stay inside the libraries' prefix and emscripten's own system root.
list(APPEND CMAKE_FIND_ROOT_PATH "${VELMORA_WEB_LIBS}")
list(APPEND CMAKE_PREFIX_PATH "${VELMORA_WEB_LIBS}")
# The header-only libraries and the parts the browser does without, as small package files.
foreach(package glm spdlog nlohmann_json CURL)
  set(${package}_DIR "${CMAKE_CURRENT_LIST_DIR}/web" CACHE PATH "" FORCE)
endforeach()
file(WRITE "${CMAKE_BINARY_DIR}/pkgconfig/stb.pc"
  "Name: stb\nDescription: stb\nVersion: 0\nCflags: -I${VELMORA_WEB_LIBS}/include/stb\nLibs: -L${VELMORA_WEB_LIBS}/lib -lstb\n")
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_BINARY_DIR}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# Our SDL, not the port config in emscripten's system root (which would download SDL); its static
# builds name their targets *-static, and the game links the plain names.
set(SDL2_DIR "${VELMORA_WEB_LIBS}/lib/cmake/SDL2" CACHE PATH "" FORCE)
set(SDL2_mixer_DIR "${VELMORA_WEB_LIBS}/lib/cmake/SDL2_mixer" CACHE PATH "" FORCE)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
foreach(lib SDL2::SDL2 SDL2_mixer::SDL2_mixer)
  if(NOT TARGET ${lib})
    add_library(${lib} INTERFACE IMPORTED)
    target_link_libraries(${lib} INTERFACE ${lib}-static)
  endif()
endforeach()
# WebGL comes with emscripten's GL: nothing to link.
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)

# C++ exceptions (by default a throw aborts), and wasm tail calls for the routines' symmetric
# transfer. Warnings are errors here too, but for one: this toolchain's libc++ has only
# <experimental/coroutine> (platform/core/std_compat.h), which its clang warns will go in a later
# release; there is no other coroutine support to move to with it.
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)
set(VELMORA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(VELMORA_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(VELMORA_BUILD_FUZZ OFF CACHE BOOL "" FORCE)
set(VELMORA_PCH OFF CACHE BOOL "" FORCE)

set(VELMORA_WEB_PAGE_DIR "${CMAKE_BINARY_DIR}/page")

# velmora_web_page(TARGET SOUND_DIR): the page's files beside the game's: velmora.js, .wasm, the
# preloaded data (scene data, sounds and the two fonts at the paths the desktop build reads them
# from) and web/ (page, service worker, manifest, icons), all in VELMORA_WEB_PAGE_DIR.
function(velmora_web_page target sound_dir)
  set(library_funcs "${CMAKE_CURRENT_BINARY_DIR}/web-library-funcs.json")
  # SDL's audio on this emscripten needs these; a '$' is lost on a ninja command line.
  file(WRITE "${library_funcs}" "[\"$autoResumeAudioContext\", \"$dynCall\"]")
  set(fonts /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  # The clips as OGG (a tenth of the WAV's size), at the path the game reads them from; the
  # sound loader takes .ogg where no .wav is.
  set(ogg_dir "${CMAKE_BINARY_DIR}/sounds-ogg")
  add_custom_command(
    OUTPUT ${ogg_dir}/.made
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ogg_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ogg_dir}
    COMMAND sh -c "for f in \"$1\"/*.wav; do sox \"$f\" -C 3 \"$2/$(basename \"$f\" .wav).ogg\" || exit 1; done" sh ${sound_dir} ${ogg_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${ogg_dir}/.made
    DEPENDS ${sound_dir}/.made
    COMMENT "The sound clips as OGG for the page"
    VERBATIM)
  add_custom_target(${target}_ogg DEPENDS ${ogg_dir}/.made)
  add_dependencies(${target}_ogg velmora_sounds)
  add_dependencies(${target} ${target}_ogg)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ogg_dir}/.made)
  set(preload
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@${PROJECT_SOURCE_DIR}/assets"
    "SHELL:--preload-file ${ogg_dir}@${sound_dir}")
  # The fonts cut to the characters the game's texts use (Latin, its punctuation, arrows and
  # stars): a twentieth of their size.
  set(font_dir "${CMAKE_BINARY_DIR}/fonts")
  set(unicodes "U+0020-007E,U+00A0-017F,U+2010-2027,U+2030-203A,U+20AC,U+2190-2193,U+2605-2606,U+2713-2717")
  foreach(font ${fonts})
    get_filename_component(name ${font} NAME)
    add_custom_command(
      OUTPUT ${font_dir}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${font_dir}
      COMMAND pyftsubset ${font} --unicodes=${unicodes} --layout-features=* --output-file=${font_dir}/${name}
      DEPENDS ${font}
      COMMENT "Cutting ${name} to the game's characters"
      VERBATIM)
    list(APPEND cut_fonts ${font_dir}/${name})
    list(APPEND preload "SHELL:--preload-file ${font_dir}/${name}@${font}")
  endforeach()
  add_custom_target(${target}_fonts DEPENDS ${cut_fonts})
  add_dependencies(${target} ${target}_fonts)
  target_link_options(${target} PRIVATE
    ${preload}
    "SHELL:--exclude-file *.made"
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sFORCE_FILESYSTEM=1 -lidbfs.js
    "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
    "-sEXPORTED_RUNTIME_METHODS=FS,callMain"
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${library_funcs}"
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web
    -sMINIFY_HTML=0)
  # The page's folder holds what is served and nothing else.
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${VELMORA_WEB_PAGE_DIR}")
  add_custom_target(${target}_page ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/web "${VELMORA_WEB_PAGE_DIR}"
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/web-icons "${VELMORA_WEB_PAGE_DIR}"
    DEPENDS ${target}
    VERBATIM)
endfunction()
