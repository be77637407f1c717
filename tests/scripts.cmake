# One ctest per Lua test script: tests/scripts/<family>/<name>.lua runs as "script/<family>/<name>"
# through the real program (see tests/scripts/README.md). Files under a "modules" folder are helpers
# that scripts pack or copy, not tests.
if(TARGET kwzpack)
  add_executable(bramo_script_runner ${CMAKE_SOURCE_DIR}/tests/scripts/runner.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/program.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/display.cpp)
  target_include_directories(bramo_script_runner PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bramo_script_runner PRIVATE BRAMO_PROGRAM="$<TARGET_FILE:bramo>")
  add_dependencies(bramo_script_runner bramo kwzpack)
  add_dependencies(bramo_tests bramo_script_runner)

  file(GLOB_RECURSE BRAMO_TEST_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scripts/*.lua)
  list(FILTER BRAMO_TEST_SCRIPTS EXCLUDE REGEX "/modules/")
  foreach(_script IN LISTS BRAMO_TEST_SCRIPTS)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests/scripts ${_script})
    string(REGEX REPLACE "\\.lua$" "" _name "${_rel}")
    add_test(NAME script/${_name}
             COMMAND bramo_script_runner $<TARGET_FILE:bramo> $<TARGET_FILE:kwzpack> ${_script})
    set_tests_properties(script/${_name} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
