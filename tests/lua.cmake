# The runtime suites once more with the leak checker on whatever the caller's ASAN_OPTIONS say: a
# Lua error that skipped the destructors of the engine frames it unwinds would leave their buffers
# behind. (scripts/test.sh checks leaks in every test; a hand run may turn that off. It also says
# why thread-local blocks are not followed.)
if(BRAMO_SANITIZE)
  add_test(NAME lua/unwind_leak_check COMMAND bramo_tests --gtest_filter=Unwind.*:Runtime.*)
  set_tests_properties(lua/unwind_leak_check PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0" TIMEOUT 120)
endif()
