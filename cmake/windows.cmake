# mingw tree: the program itself, its Win32-side tests and the small harness helpers.
set(VELNARI_ASSET_DIR "" CACHE PATH "folder of generated resource files")
option(VELNARI_WIN_TESTS "build the GoogleTest programs that run under Wine" OFF)
option(VELNARI_WIN_PROGRAM "build the program, its marker DLLs and the benchmark programs" ON)

# bcrypt, d2d1, dwrite and winmm come from the delay-load libraries (cmake/delay_load.cmake), so
# the import table names KnownDLLs only.
include(${CMAKE_SOURCE_DIR}/cmake/delay_load.cmake)
set(VELNARI_WIN_LIBS ${VELNARI_DELAY_LOAD_LIBS} windowscodecs ole32 oleaut32 uuid shell32 shlwapi user32 gdi32 advapi32
  comctl32)
set(VELNARI_WIN_FLAGS -municode -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0601)
set(VELNARI_STATIC -static -static-libgcc -static-libstdc++)

include(${CMAKE_SOURCE_DIR}/cmake/hdiffpatch.cmake)

add_library(velnari_core STATIC ${VELNARI_PORTABLE_SOURCES})
target_include_directories(velnari_core PUBLIC ${CMAKE_SOURCE_DIR} ${MINIMP3_INCLUDE_DIR})
target_link_libraries(velnari_core PUBLIC velnari_hpatch)
target_compile_options(velnari_core PUBLIC ${VELNARI_WIN_FLAGS} PRIVATE -Wall -Wextra)

list(FILTER VELNARI_WIN32_SOURCES EXCLUDE REGEX "/app/main_win32\\.cpp$")
add_library(velnari_win STATIC ${VELNARI_WIN32_SOURCES} ${VELNARI_DELAY_LOAD_TABLE})
target_link_libraries(velnari_win PUBLIC velnari_core ${VELNARI_WIN_LIBS})
target_compile_options(velnari_win PRIVATE -Wall -Wextra)
# The portable controller calls back into the Win32 side (clock, title, shell): the two static
# libraries depend on each other, so the linker must see them in a repeated group. Calls go
# back and forth more than once (detection start -> worker -> discovery -> registry), so the
# group is scanned a few times.
target_link_libraries(velnari_core INTERFACE velnari_win)
set_property(TARGET velnari_core PROPERTY LINK_INTERFACE_MULTIPLICITY 4)

# The version (CMakeLists.txt) written into the version header and the manifest.
set(VELNARI_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
string(REPLACE "." "," VELNARI_VERSION_NUMBERS "${VELNARI_VERSION}")
configure_file(${CMAKE_SOURCE_DIR}/resources/version.h.in ${VELNARI_GENERATED_DIR}/resources/version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/app.manifest.in ${VELNARI_GENERATED_DIR}/resources/app.manifest @ONLY)

# The resource script finds generated files through the include path.
set(rc_file ${CMAKE_SOURCE_DIR}/resources/app.rc)
set_source_files_properties(${rc_file} PROPERTIES
  OBJECT_DEPENDS "${VELNARI_ASSET_DIR}/stamp;${VELNARI_GENERATED_DIR}/resources/version.h;${VELNARI_GENERATED_DIR}/resources/app.manifest")
set(CMAKE_RC_FLAGS
  "${CMAKE_RC_FLAGS} -c 65001 -I${VELNARI_ASSET_DIR} -I${VELNARI_GENERATED_DIR}/resources -I${CMAKE_SOURCE_DIR}/resources")
enable_language(RC)

if(VELNARI_WIN_PROGRAM)
  add_executable(VelnariPatchSetup WIN32 ${CMAKE_SOURCE_DIR}/app/main_win32.cpp ${rc_file})
  target_link_libraries(VelnariPatchSetup PRIVATE velnari_win)
  target_include_directories(VelnariPatchSetup PRIVATE ${VELNARI_GENERATED_DIR})
  target_link_options(VelnariPatchSetup PRIVATE ${VELNARI_STATIC} -municode -mwindows $<$<CONFIG:Release>:-s>)
  set_target_properties(VelnariPatchSetup PROPERTIES OUTPUT_NAME VelnariPatchSetup)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # 4 GiB of address space on 64-bit Windows instead of 2. The code keeps no address in a 32-bit
    # integer and compares none as a signed number (tests/e2e/high_addresses.sh runs the program
    # with everything below 2 GiB taken); under Wine the GL driver lives in the same address space,
    # and the largest window leaves only about 500 MiB of the 2 GiB free (bench/address_space.sh).
    target_link_options(VelnariPatchSetup PRIVATE LINKER:--large-address-aware)
  endif()
endif()

# Harness helpers for the end-to-end tests (window lookup, stub game, URL recorder, ...); the
# Win32 tests start some of them from beside themselves.
file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/harness/*.cpp")
foreach(h IN LISTS helpers)
  get_filename_component(name ${h} NAME_WE)
  add_executable(${name} ${h})
  target_compile_options(${name} PRIVATE ${VELNARI_WIN_FLAGS})
  target_link_libraries(${name} PRIVATE ${VELNARI_WIN_LIBS})
  target_link_options(${name} PRIVATE ${VELNARI_STATIC} -municode)
endforeach()

# Marker DLLs for tests/e2e/planted_dlls.sh, in markers/: marker.dll records its loads, and one
# per delay-loaded system DLL also exports what the program imports from it (every export is
# the failing stub), so a planted copy would satisfy the program's calls. On i686 each export is
# the stub of its .def file's argument size: the program calls it as stdcall, where the callee
# takes the arguments off the stack.
if(VELNARI_WIN_PROGRAM)
  set(marker_source ${CMAKE_SOURCE_DIR}/tests/harness/markers/marker_dll.cpp)
  set(marker_defs "")
  foreach(def IN LISTS VELNARI_DELAY_LOAD_DEFS)
    get_filename_component(name ${def} NAME_WE)
    file(STRINGS ${def} lines)
    set(text "")
    set(in_exports OFF)
    foreach(line IN LISTS lines)
      if(line MATCHES "^EXPORTS")
        set(in_exports ON)
      elseif(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)(@([0-9]+))?$")
        if(CMAKE_MATCH_2)
          set(line "${CMAKE_MATCH_1} = markerStub${CMAKE_MATCH_3}${CMAKE_MATCH_2}")
        else()
          set(line "${CMAKE_MATCH_1} = markerStub")
        endif()
      endif()
      string(APPEND text "${line}\n")
    endforeach()
    set(marker_def ${CMAKE_BINARY_DIR}/markers/${name}-marker.def)
    file(CONFIGURE OUTPUT ${marker_def} CONTENT "${text}" @ONLY)
    list(APPEND marker_defs ${name} ${marker_def})
  endforeach()
  list(APPEND marker_defs marker "")
  while(marker_defs)
    list(POP_FRONT marker_defs name def)
    add_library(marker_${name} SHARED ${marker_source} ${def})
    target_compile_options(marker_${name} PRIVATE ${VELNARI_WIN_FLAGS})
    target_link_options(marker_${name} PRIVATE ${VELNARI_STATIC})
    set_target_properties(marker_${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/markers)
  endwhile()
endif()

# Windows benchmark programs (bench/<name>_win32.cpp become <name>.exe), run by the scripts
# beside them; the other bench sources are native and built by their own scripts.
set(bench_programs)
if(VELNARI_WIN_PROGRAM)
  file(GLOB bench_programs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*_win32.cpp")
endif()
foreach(b IN LISTS bench_programs)
  get_filename_component(name ${b} NAME_WE)
  string(REGEX REPLACE "_win32$" "" name ${name})
  add_executable(${name} ${b} ${rc_file})
  target_compile_options(${name} PRIVATE ${VELNARI_WIN_FLAGS})
  target_link_libraries(${name} PRIVATE velnari_win)
  target_link_options(${name} PRIVATE ${VELNARI_STATIC} -municode)
endforeach()

if(VELNARI_WIN_TESTS)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB win_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/win/*.cpp")
  set(test_rc ${CMAKE_SOURCE_DIR}/tests/win/app_icon.rc)
  set_source_files_properties(${test_rc} PROPERTIES OBJECT_DEPENDS "${VELNARI_ASSET_DIR}/stamp")
  add_executable(win_tests ${win_tests} ${test_rc})
  target_compile_options(win_tests PRIVATE ${VELNARI_WIN_FLAGS})
  target_include_directories(win_tests PRIVATE ${VELNARI_GENERATED_DIR})
  target_link_libraries(win_tests PRIVATE velnari_win version GTest::gtest_main)
  target_link_options(win_tests PRIVATE ${VELNARI_STATIC})
endif()
