# HDiffPatch (MIT), the delta patcher: its source is unpacked by scripts/setup.sh from a pinned
# npm tarball and never kept in the repository. Its licence is LICENSE in that folder.
set(VELNARI_HDIFFPATCH_DIR "${CMAKE_SOURCE_DIR}/.deps/HDiffPatch" CACHE PATH
  "HDiffPatch's source, unpacked by scripts/setup.sh")
if(NOT EXISTS "${VELNARI_HDIFFPATCH_DIR}/libHDiffPatch/HPatch/patch.c")
  message(FATAL_ERROR "HDiffPatch's source is not in ${VELNARI_HDIFFPATCH_DIR}: run bash scripts/setup.sh")
endif()

# Only the diffs `hdiffz -s` makes are applied, uncompressed or zlib-compressed, so the patch
# side needs the zlib decompressor and none of the other plugins.
set(VELNARI_HDIFFPATCH_DEFINES
  _IS_RUN_MEM_SAFE_CHECK=1          # bounds checks on every offset and length a diff gives
  _IS_NEED_ALL_CompressPlugin=0 _IS_NEED_DEFAULT_CompressPlugin=0 _CompressPlugin_zlib
  _IS_NEED_ALL_ChecksumPlugin=0 _IS_NEED_DEFAULT_ChecksumPlugin=0
  _IS_NEED_DIR_DIFF_PATCH=0)

if(CMAKE_CROSSCOMPILING)
  # libz-mingw-w64-dev: the static archive, so the program keeps no DLL beside it.
  find_library(VELNARI_ZLIB NAMES libz.a REQUIRED)
else()
  find_library(VELNARI_ZLIB NAMES z REQUIRED)
endif()

# The patch side: portable C, linked by the Windows programs and the native tests. It gets
# -Wall, less the variables only its asserts read (set but unused under NDEBUG); -Wextra would
# add unused parameters of its stream callbacks and the deliberate fall-throughs of its
# unrolled loops. The native tree's sanitizers stay on: its code runs clean under them, and
# they are what watches it read damaged deltas.
add_library(velnari_hpatch STATIC
  ${VELNARI_HDIFFPATCH_DIR}/libHDiffPatch/HPatch/patch.c
  ${CMAKE_SOURCE_DIR}/install/delta_zlib.c)
target_include_directories(velnari_hpatch SYSTEM PUBLIC ${VELNARI_HDIFFPATCH_DIR})
target_compile_definitions(velnari_hpatch PRIVATE ${VELNARI_HDIFFPATCH_DEFINES})
target_compile_options(velnari_hpatch PRIVATE -Wall -Wno-unused-but-set-variable)
target_link_libraries(velnari_hpatch PUBLIC ${VELNARI_ZLIB})

# The publisher's diff tool, hdiffz, built natively with zlib: build/tools/hdiffz. Without the
# directory tools (manifests, folder diffs) and without its threads, which need a library of
# their own; a diff of a few hundred MB is made in a single thread all the same. It is a tool,
# not code under test: optimised, and without the native tree's sanitizers, which would only
# slow down the publisher's diffs.
if(NOT CMAKE_CROSSCOMPILING)
  set(hdiff_src ${VELNARI_HDIFFPATCH_DIR})
  # What both tools share: the build tree's tools folder, optimised, large files, zlib.
  function(hdiffpatch_tool name)
    set_target_properties(${name} PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS ""
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
    target_include_directories(${name} PRIVATE ${hdiff_src})
    target_compile_definitions(${name} PRIVATE ${VELNARI_HDIFFPATCH_DEFINES} ${ARGN}
      _LARGEFILE_SOURCE _FILE_OFFSET_BITS=64 NDEBUG)
    target_compile_options(${name} PRIVATE -O2)
    target_link_libraries(${name} PRIVATE ${VELNARI_ZLIB})
  endfunction()
  add_executable(hdiffz
    ${hdiff_src}/hdiffz.cpp
    ${hdiff_src}/file_for_patch.c
    ${hdiff_src}/libHDiffPatch/HPatch/patch.c
    ${hdiff_src}/libHDiffPatch/HDiff/diff.cpp
    ${hdiff_src}/libHDiffPatch/HDiff/private_diff/bytes_rle.cpp
    ${hdiff_src}/libHDiffPatch/HDiff/private_diff/suffix_string.cpp
    ${hdiff_src}/libHDiffPatch/HDiff/private_diff/compress_detect.cpp
    ${hdiff_src}/libHDiffPatch/HDiff/private_diff/limit_mem_diff/digest_matcher.cpp
    ${hdiff_src}/libHDiffPatch/HDiff/private_diff/limit_mem_diff/stream_serialize.cpp
    ${hdiff_src}/libHDiffPatch/HDiff/private_diff/limit_mem_diff/adler_roll.c
    ${hdiff_src}/libHDiffPatch/HDiff/private_diff/libdivsufsort/divsufsort.c
    ${hdiff_src}/libHDiffPatch/HDiff/private_diff/libdivsufsort/divsufsort64.c)
  hdiffpatch_tool(hdiffz _IS_USED_MULTITHREAD=0)

  # Its patch side as a program, build/tools/hpatchz: check_patch.sh rebuilds each delta from the
  # base folders it is given and compares the result with the patch list, as the installer would.
  add_executable(hpatchz
    ${hdiff_src}/hpatchz.c
    ${hdiff_src}/file_for_patch.c
    ${hdiff_src}/libHDiffPatch/HPatch/patch.c)
  hdiffpatch_tool(hpatchz _IS_NEED_SFX=0)
endif()
