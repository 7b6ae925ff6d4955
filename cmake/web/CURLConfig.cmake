# No libcurl in the browser (a page has no sockets): HTTP goes through the page's fetch API.
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
