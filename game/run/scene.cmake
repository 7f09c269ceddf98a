# The run scene, split by what each file handles.
dravello_module(game_run
  GameScene.cpp
  GameSceneInput.cpp
  GameSceneCollisions.cpp
  GameSceneEnd.cpp
  GameScenePause.cpp
  PlayerCar.cpp
)
target_link_libraries(game_run PUBLIC game_shop game_street game_hud game_state game_bridge
  engine_physics engine_audio engine_ui engine_render engine_core engine_base)
