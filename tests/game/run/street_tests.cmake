# Object factory, parallax background and HUD.
dravello_test(game_street_tests
  SOURCES ObjectCreatorTest.cpp ParallaxTest.cpp HudTest.cpp
  LIBS game_street game_hud PkgConfig::SDL2_IMAGE)
