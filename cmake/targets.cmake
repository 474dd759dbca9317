# Every folder's sources are picked up by globbing, so adding a component means adding its files only.
function(client_glob out)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per tests/<folder>, discovered by CTest.
function(client_test_folder folder)
  client_glob(_srcs ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_name test_${folder})
  add_executable(${_name} ${_srcs})
  target_link_libraries(${_name} PRIVATE ${ARGN} test_support GTest::gtest GTest::gmock GTest::gtest_main project_warnings)
  gtest_discover_tests(${_name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    # Discovered tests carry one environment entry only (the source and build folders are compiled into
    # test_support, tests/support/test_paths.h).
    PROPERTIES ENVIRONMENT "CLIENT_RESOURCES=${CMAKE_SOURCE_DIR}/resources"
    DISCOVERY_TIMEOUT 60)
endfunction()
