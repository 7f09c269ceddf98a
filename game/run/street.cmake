# The street: object factory and parallax background.
dravello_module(game_street ObjectCreator.cpp ParallaxNodeExtras.cpp)
target_link_libraries(game_street PUBLIC game_state engine_physics engine_render engine_core engine_base)
