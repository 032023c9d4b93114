# Tests that run the Windows build under Wine: one Xvfb and one base prefix for the whole
# run (a ctest fixture), each test in its own copy of the prefix.
set(harness ${CMAKE_SOURCE_DIR}/tests/harness)
set(harness_env
  VELNARI_BUILD=${CMAKE_BINARY_DIR}
  VELNARI_SOURCE=${CMAKE_SOURCE_DIR}
  VELNARI_WIN64=${VELNARI_WIN64_DIR}
  VELNARI_WIN32=${VELNARI_WIN32_DIR}
  VELNARI_WIN32_TESTS=${VELNARI_WIN32_TESTS_DIR}
  VELNARI_RELEASE=${VELNARI_RELEASE_DIR}
  VELNARI_ASSETS=${VELNARI_ASSET_DIR}
  VELNARI_VERSION=${VELNARI_VERSION}
  LC_ALL=C.UTF-8
  LANG=C.UTF-8)

add_test(NAME harness_setup COMMAND bash ${harness}/setup.sh ${CMAKE_BINARY_DIR})
set_tests_properties(harness_setup PROPERTIES FIXTURES_SETUP wine LABELS wine)
add_test(NAME harness_cleanup COMMAND bash ${harness}/cleanup.sh ${CMAKE_BINARY_DIR})
set_tests_properties(harness_cleanup PROPERTIES FIXTURES_CLEANUP wine LABELS wine)

# The Win32 tests, once per architecture: i686 is the shipped one.
add_test(NAME win_tests_x86_64 COMMAND bash ${harness}/run_wine_test.sh ${VELNARI_WIN64_DIR}/win_tests.exe)
add_test(NAME win_tests_i686 COMMAND bash ${harness}/run_wine_test.sh ${VELNARI_WIN32_TESTS_DIR}/win_tests.exe)
# Their windows share the display with the end-to-end scripts, which move the pointer and the focus.
set_tests_properties(win_tests_x86_64 win_tests_i686 PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${harness_env}"
  LABELS wine TIMEOUT 600 RESOURCE_LOCK display)

# End-to-end scripts: tests/e2e/<name>.sh, each a ctest test.
file(GLOB e2e_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.sh)
foreach(script IN LISTS e2e_scripts)
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e_${name} COMMAND bash ${script})
  set_tests_properties(e2e_${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${harness_env}"
    LABELS "wine;e2e" TIMEOUT 300 RESOURCE_LOCK display SKIP_RETURN_CODE 77)
endforeach()

# Build checks of the shipped i686 program (never run here).
file(GLOB build_checks CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/build/*.sh)
foreach(script IN LISTS build_checks)
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME build_${name} COMMAND bash ${script})
  set_tests_properties(build_${name} PROPERTIES ENVIRONMENT "${harness_env}" LABELS build)
endforeach()

# Each screenshot costs a whole program start with a software Direct2D device under Wine.
set_tests_properties(e2e_screenshots_sheets e2e_screenshots_forms e2e_screenshots_main PROPERTIES TIMEOUT 600)
# Thirty-six such starts, one after another (screenshot mode draws one state per start).
set_tests_properties(e2e_screen_pictures PROPERTIES TIMEOUT 900)
# The main screen is driven through every state twice, once per window size.
set_tests_properties(e2e_main_screen PROPERTIES TIMEOUT 1200)
