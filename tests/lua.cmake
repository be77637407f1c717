# The runtime suites once more with the leak checker on: a Lua error that skipped the destructors
# of the engine frames it unwinds would leave their buffers behind. (Leaks are otherwise not
# checked, since the graphics stack keeps allocations until exit; these suites never start it.)
if(BRAMO_SANITIZE)
  add_test(NAME lua/unwind_leak_check COMMAND bramo_tests --gtest_filter=Unwind.*:Runtime.*)
  set_tests_properties(lua/unwind_leak_check PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" TIMEOUT 120)
endif()
