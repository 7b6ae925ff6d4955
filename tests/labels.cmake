# ctest labels of the discovered tests, read by ctest after the test lists. A test's labels stand
# where the test is: a line "// ctest labels: frontend slow" in a file's opening comment labels
# every test of the file, the same line just above a TEST, TEST_F or TEST_P that test alone.
#   frontend  a real window (Xvfb or SDL's offscreen driver) and OpenGL
#   e2e       the game or the earnings server run whole, as their own processes or against the real server
#   slow      seconds each; `ctest --preset debug -LE slow` is the quick loop
# Every test also carries the folder it lives in under tests/ (`ctest -L platform/core`).
foreach(velmora_source IN LISTS velmora_test_sources)
  file(RELATIVE_PATH velmora_folder "${velmora_test_root}" "${velmora_source}")
  get_filename_component(velmora_folder "${velmora_folder}" DIRECTORY)
  file(READ "${velmora_source}" velmora_code)
  set(velmora_file_labels)
  if(velmora_code MATCHES "^(//[^\n]*\n)*// ctest labels:([^\n]*)")
    string(REGEX MATCHALL "[a-z0-9]+" velmora_file_labels "${CMAKE_MATCH_2}")
  endif()
  string(REGEX MATCHALL "(// ctest labels:[^\n]*\n)?TEST(_F|_P)?\\([A-Za-z0-9_]+, *[A-Za-z0-9_]+\\)"
         velmora_found "${velmora_code}")
  foreach(velmora_test IN LISTS velmora_found)
    set(velmora_labels ${velmora_folder} ${velmora_file_labels})
    if(velmora_test MATCHES "^// ctest labels:([^\n]*)\n")
      string(REGEX MATCHALL "[a-z0-9]+" velmora_own "${CMAKE_MATCH_1}")
      list(APPEND velmora_labels ${velmora_own})
    endif()
    string(REGEX MATCH "\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)$" velmora_name "${velmora_test}")
    set("velmora_labels_${CMAKE_MATCH_1}.${CMAKE_MATCH_2}" ${velmora_labels})
  endforeach()
endforeach()

foreach(velmora_test IN LISTS velmora_tests_TESTS velmora_server_tests_TESTS)
  # "Prefix/Suite.Name/Parameter  # GetParam() = ..." is the test Suite.Name of its source.
  if(velmora_test MATCHES "^([^/. ]+/)?([A-Za-z0-9_]+\\.[A-Za-z0-9_]+)")
    set(velmora_labels ${velmora_labels_${CMAKE_MATCH_2}})
    if(velmora_labels)
      list(REMOVE_DUPLICATES velmora_labels)
      set_tests_properties("${velmora_test}" PROPERTIES LABELS "${velmora_labels}")
    endif()
  endif()
endforeach()
