# qelto_add_fuzzer(NAME <name> SOURCES <src>... [LIBS <lib>...] CORPUS <dir>)
#   Builds a libFuzzer target and registers a short CTest run over its seed
#   corpus (new inputs go to the build folder, never to the seeds).
set(QELTO_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz target runs in the test suite")

function(qelto_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${F_NAME}
           COMMAND ${F_NAME} -max_total_time=${QELTO_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10
                   ${work} ${F_CORPUS})
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1")
endfunction()
