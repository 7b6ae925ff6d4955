# The platform seam in the source lists: files named *_web.cpp build the browser's side of a seam,
# *_desktop.cpp the desktop's (and the tests'); every other file builds everywhere.
function(velmora_platform_sources list_var)
  set(files ${${list_var}})
  if(EMSCRIPTEN)
    list(FILTER files EXCLUDE REGEX "_desktop\\.cpp$")
  else()
    list(FILTER files EXCLUDE REGEX "_web\\.cpp$")
  endif()
  set(${list_var} ${files} PARENT_SCOPE)
endfunction()
