# spdlog in the browser build: Debian's headers used header-only, with fmt header-only too.
add_library(spdlog::spdlog INTERFACE IMPORTED GLOBAL)
target_include_directories(spdlog::spdlog INTERFACE "${VELMORA_WEB_LIBS}/include")
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
