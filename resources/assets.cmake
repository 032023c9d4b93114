# Generated resource files land in VELNARI_ASSET_DIR; the resource script includes them by
# name. The stamp changes only when the generator or its sources change.
set(VELNARI_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
file(GLOB_RECURSE asset_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/art/*
  ${CMAKE_SOURCE_DIR}/tools/assets/*)
add_custom_command(
  OUTPUT ${VELNARI_ASSET_DIR}/stamp
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/assets/build_assets.sh ${VELNARI_ASSET_DIR}
  DEPENDS ${asset_sources} ${CMAKE_SOURCE_DIR}/tools/assets/build_assets.sh
  COMMENT "Generating resource assets"
  VERBATIM)
add_custom_target(velnari_assets ALL DEPENDS ${VELNARI_ASSET_DIR}/stamp)
