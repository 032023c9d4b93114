# Generated resource files land in VELNARI_ASSET_DIR; the resource script includes them by
# name. The stamp changes only when the generator, its programs or its sources change.
set(VELNARI_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)

# The film packer: its writer is also linked into the native tests.
add_library(hgin_writer STATIC ${CMAKE_SOURCE_DIR}/tools/hgin_pack/hgin_writer.cpp)
target_include_directories(hgin_writer PUBLIC ${CMAKE_SOURCE_DIR})
add_executable(hgin_pack ${CMAKE_SOURCE_DIR}/tools/hgin_pack/hgin_pack.cpp)
target_link_libraries(hgin_pack PRIVATE hgin_writer)
target_link_libraries(native_tests PRIVATE hgin_writer)

# The film and sound generators do heavy number work on every clean build: optimised and
# without the test sanitizers.
foreach(tool film_frames synth_sound)
  add_executable(${tool} ${CMAKE_SOURCE_DIR}/tools/assets/${tool}.cpp)
  target_compile_options(${tool} PRIVATE -O2 -fno-sanitize=all)
  target_link_options(${tool} PRIVATE -fno-sanitize=all)
endforeach()
find_package(Threads REQUIRED)
target_link_libraries(film_frames PRIVATE Threads::Threads)

file(GLOB_RECURSE asset_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/art/*
  ${CMAKE_SOURCE_DIR}/tools/assets/*)
add_custom_command(
  OUTPUT ${VELNARI_ASSET_DIR}/stamp
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/assets/build_assets.sh ${VELNARI_ASSET_DIR}
    $<TARGET_FILE:hgin_pack> $<TARGET_FILE:film_frames> $<TARGET_FILE:synth_sound>
  DEPENDS ${asset_sources} hgin_pack film_frames synth_sound
  COMMENT "Generating resource assets"
  VERBATIM)
add_custom_target(velnari_assets ALL DEPENDS ${VELNARI_ASSET_DIR}/stamp)
