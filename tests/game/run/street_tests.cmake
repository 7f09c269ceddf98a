# Object factory, parallax background and HUD.
dravello_test(game_street_tests
  SOURCES ObjectCreatorTest.cpp ParallaxTest.cpp HudTest.cpp
  LIBS game_street game_hud PkgConfig::SDL2_IMAGE)

# The same classes with the generated sheets of every size class.
if(TARGET assets)
  dravello_test(game_street_assets_tests
    SOURCES StreetAssetsTest.cpp
    LIBS game_street game_hud PkgConfig::SDL2_IMAGE)
  add_dependencies(game_street_assets_tests assets)
  target_compile_definitions(game_street_assets_tests PRIVATE
    DRAVELLO_ASSETS_DIR="${DRAVELLO_ASSETS_DIR}"
    DRAVELLO_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()
