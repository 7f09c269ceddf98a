# Object factory, parallax background and HUD.
dravello_test(game_street_tests
  SOURCES ObjectCreatorTest.cpp ParallaxTest.cpp
  LIBS game_street PkgConfig::SDL2_IMAGE)
