# Native tree: portable logic with GoogleTest under sanitizers, fuzz targets, the asset
# pipeline, and the mingw trees (below) built as external projects so one build and one ctest run
# cover everything.
include(ExternalProject)
enable_testing()

set(VELNARI_SANITIZE "address,undefined" CACHE STRING "sanitizers for the native tests (empty: none)")
if(VELNARI_SANITIZE)
  add_compile_options(-fsanitize=${VELNARI_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${VELNARI_SANITIZE})
endif()

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

include(${CMAKE_SOURCE_DIR}/cmake/hdiffpatch.cmake)

add_library(velnari_core STATIC ${VELNARI_PORTABLE_SOURCES})
target_include_directories(velnari_core PUBLIC ${CMAKE_SOURCE_DIR} ${MINIMP3_INCLUDE_DIR})
target_link_libraries(velnari_core PUBLIC velnari_hpatch)
target_compile_options(velnari_core PRIVATE -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Coverage feedback for the fuzz targets, which link these libraries; inert elsewhere.
  target_compile_options(velnari_core PRIVATE -fsanitize=fuzzer-no-link)
  target_compile_options(velnari_hpatch PRIVATE -fsanitize=fuzzer-no-link)
endif()

file(GLOB native_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/native/*.cpp")
add_executable(native_tests ${native_tests})
target_link_libraries(native_tests PRIVATE velnari_core GTest::gtest_main GTest::gmock)
# The delta tests make their deltas with the publisher's tool, as a publisher would.
add_dependencies(native_tests hdiffz)
target_compile_definitions(native_tests PRIVATE VELNARI_HDIFFZ="$<TARGET_FILE:hdiffz>")
include(GoogleTest)
gtest_discover_tests(native_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)

# Fuzz targets (tests/fuzz/fuzz_*.cpp), built only with clang's libFuzzer; each runs for a
# bounded time as a test.
set(VELNARI_FUZZ_SECONDS 20 CACHE STRING "seconds each fuzz target runs in the test command")
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  file(GLOB fuzzers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp")
  foreach(f IN LISTS fuzzers)
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE velnari_core)
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${VELNARI_FUZZ_SECONDS} -rss_limit_mb=1024 -print_final_stats=0)
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
  endforeach()
endif()

# Build-time assets (pictures, film, sounds, icon) made from sources in resources/.
include(${CMAKE_SOURCE_DIR}/resources/assets.cmake)

# The Windows trees: x86_64 (the program and its Win32 tests), i686 (the shipped program, with
# Windows' own thread model) and i686-tests (the same Win32 tests for i686, with the POSIX thread
# model GoogleTest needs, so nothing of it reaches the shipped file).
function(velnari_windows_tree name toolchain tests program)
  string(REPLACE "-" "_" target win_${name})
  ExternalProject_Add(${target}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/win-${name}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/${toolchain}.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DVELNARI_ASSET_DIR=${VELNARI_ASSET_DIR}
      -DVELNARI_NODE_MODULES=${VELNARI_NODE_MODULES}
      -DVELNARI_HDIFFPATCH_DIR=${VELNARI_HDIFFPATCH_DIR}
      -DVELNARI_VERSION=${VELNARI_VERSION}
      -DVELNARI_WIN_TESTS=${tests}
      -DVELNARI_WIN_PROGRAM=${program}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON
    DEPENDS velnari_assets)
endfunction()
velnari_windows_tree(x86_64 mingw-x86_64 ON ON)
velnari_windows_tree(i686 mingw-i686 OFF ON)
velnari_windows_tree(i686-tests mingw-i686-posix ON OFF)

set(VELNARI_WIN64_DIR ${CMAKE_BINARY_DIR}/win-x86_64)
set(VELNARI_WIN32_DIR ${CMAKE_BINARY_DIR}/win-i686)
set(VELNARI_WIN32_TESTS_DIR ${CMAKE_BINARY_DIR}/win-i686-tests)

# What a publisher takes: the shipped program, unsigned (tools/release/make_patch.sh signs it
# with the patch's digest in it), its notices and their checksum, in one folder.
set(VELNARI_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
file(MAKE_DIRECTORY ${VELNARI_RELEASE_DIR})
add_custom_target(release ALL
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/release/make_release.sh ${VELNARI_WIN32_DIR}/VelnariPatchSetup.exe
    ${VELNARI_RELEASE_DIR}
  DEPENDS win_i686
  VERBATIM)
include(${CMAKE_SOURCE_DIR}/tests/harness/tests.cmake)
