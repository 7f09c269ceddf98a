# The driving bot: its planner on made-up streets, and the bot in the whole game.
dravello_test(autopilot_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AutopilotPlannerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AutopilotTest.cpp
  LIBS dravello_autopilot game_test_support)
