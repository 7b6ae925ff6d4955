# ctest labels of the discovered tests, by name, read by ctest after the test lists:
#   frontend  a real window (Xvfb or SDL's offscreen driver) and OpenGL
#   e2e       the game or the earnings server run whole, as their own processes or against the real server
#   slow      seconds each; `ctest --preset debug -LE slow` is the quick loop
set(velmora_frontend "(^|/)(ScreenshotTourTest|FrontendTest|FrontendExecutableTest|FrontendUiTest|WorldViewTest|ServiceOverlaysTest|TouchOverlayTest)\\.")
set(velmora_e2e "(^|/)(ScreenshotTourTest|FrontendExecutableTest|BotEndToEndTest|ReplayTest|RunningGameTest|LedgerEndToEndTest|HeadlessRunTest|AccountEndToEndTest|StoreFaultTest|NetworkDropTest|SignInDropTest|ServerRestartTest|KillDuringWriteTest|ServerConcurrency|ServerLoad|EarningsStack)\\.")
set(velmora_slow "(^|/)(ScreenshotTourTest|PhoneScreens|BotEndToEndTest|ReplayTest|CityNpcScenario|ZombieScenario|RunningGameTest|LedgerEndToEndTest|FrontendExecutableTest|StoreFaultTest|NetworkDropTest|SignInDropTest|ServerLoad)\\.|^Engines/(ServerLedger\\.ProcessesWhoseClocksDiffer|ServerLimits\\.ManyAddresses)|^ServerHttpLimits\\.(SilentCrowds|ATimedOutRequest)|^EarningsStack\\.|^(HttpTest\\.ManyRequests|MainMenuSceneTest\\.TheExitUploads|WorldViewTest\\.AShotFlashes|BotTest\\.TheBotBuys|FrontendTest\\.APlayerGoes|FrontendTest\\.Typing)")
foreach(velmora_test IN LISTS velmora_tests_TESTS velmora_server_tests_TESTS)
  set(velmora_labels)
  foreach(velmora_label frontend e2e slow)
    if(velmora_test MATCHES "${velmora_${velmora_label}}")
      list(APPEND velmora_labels ${velmora_label})
    endif()
  endforeach()
  if(velmora_labels)
    set_tests_properties("${velmora_test}" PROPERTIES LABELS "${velmora_labels}")
  endif()
endforeach()
