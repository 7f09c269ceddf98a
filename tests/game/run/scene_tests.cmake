# Scenario tests of the run scene on the generated assets.
if(DEFINED DRAVELLO_ASSETS_DIR)
  set(run_test_assets "${DRAVELLO_ASSETS_DIR}")
else()
  set(run_test_assets "${CMAKE_BINARY_DIR}/assets")
endif()

dravello_test(game_run_scene_tests
  SOURCES
    GameSceneTest.cpp
    GameSceneInputTest.cpp
    GameSceneCollisionsTest.cpp
    GameSceneEndTest.cpp
    GameScenePauseTest.cpp
    GameSceneGeometryTest.cpp
  LIBS game_run engine_platform engine_store engine_jni)
target_compile_definitions(game_run_scene_tests PRIVATE DRAVELLO_RUN_TEST_ASSETS="${run_test_assets}"
  DRAVELLO_RUN_TEST_SHOTS="${CMAKE_BINARY_DIR}/screenshots")
if(TARGET assets)
  add_dependencies(game_run_scene_tests assets)
endif()
