# Read by CTest after the discovered tests (tests/CMakeLists.txt).
set_tests_properties(BattleHourPlay.AnHourOnTheBattleViewKeepsItsCadenceTheServersStateAndItsMemory PROPERTIES RUN_SERIAL TRUE)
