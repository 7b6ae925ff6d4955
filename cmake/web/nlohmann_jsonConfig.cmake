# nlohmann-json in the browser build: Debian's headers, copied into the WebAssembly libraries' prefix.
set(nlohmann_json_VERSION 3.11.2)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${VELMORA_WEB_LIBS}/include")
