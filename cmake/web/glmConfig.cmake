# glm in the browser build: Debian's headers, copied into the WebAssembly libraries' prefix.
add_library(glm::glm INTERFACE IMPORTED GLOBAL)
target_include_directories(glm::glm INTERFACE "${VELMORA_WEB_LIBS}/include")
