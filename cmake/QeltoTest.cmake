# Test helpers shared by every tests/<folder>/CMakeLists.txt.
#
# qelto_add_test(NAME <name> SOURCES <src>... [LIBS <lib>...] [DISPLAY | WM] [TIMEOUT <s>])
#   Builds a GoogleTest executable and registers it with CTest.
#   DISPLAY: runs on an Xvfb server without a window manager.
#   WM:      runs on an Xvfb server with openbox (decorations, activation, focus).
#   Tests on one server run one at a time; they share the screen and the pointer.
#   Every DISPLAY or WM test runs twice: as <name> at a window scale of 1, and
#   as <name>_scale2 with GDK_SCALE=2, where the layer's pixels are logical and
#   the X server's are twice as many.

set(QELTO_TEST_SUPPORT ${PROJECT_SOURCE_DIR}/tests/support)

# The support headers and the folders they fall back on when a test runs outside CTest.
add_library(qelto_test_support INTERFACE)
target_include_directories(qelto_test_support INTERFACE ${QELTO_TEST_SUPPORT})
target_compile_definitions(qelto_test_support INTERFACE QELTO_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                        QELTO_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")

foreach(server plain wm)
  set(prefix ${CMAKE_BINARY_DIR}/xserver-${server})
  set(wm_arg "")
  if(server STREQUAL "wm")
    set(wm_arg openbox)
  endif()
  add_test(NAME xserver_${server}_start COMMAND ${QELTO_TEST_SUPPORT}/xserver-start.sh ${prefix} ${wm_arg})
  add_test(NAME xserver_${server}_stop COMMAND ${QELTO_TEST_SUPPORT}/xserver-stop.sh ${prefix})
  set_tests_properties(xserver_${server}_start PROPERTIES FIXTURES_SETUP xserver_${server} RESOURCE_LOCK xserver_${server})
  set_tests_properties(xserver_${server}_stop PROPERTIES FIXTURES_CLEANUP xserver_${server} RESOURCE_LOCK xserver_${server})
endforeach()

# Display tests not yet made right at a window scale of 2; they run at scale 1 only.
set(QELTO_SCALE2_PENDING
)

function(qelto_add_test)
  cmake_parse_arguments(T "DISPLAY;WM" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qelto_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "QELTO_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "QELTO_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_DISPLAY OR T_WM)
    if(T_WM)
      set(server wm)
    else()
      set(server plain)
    endif()
    add_test(NAME ${T_NAME}
             COMMAND ${QELTO_TEST_SUPPORT}/on-display.sh ${CMAKE_BINARY_DIR}/xserver-${server} $<TARGET_FILE:${T_NAME}>)
    # GTK, fontconfig and WebKit keep caches for the life of the process; leak checks are for our own code.
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED xserver_${server} RESOURCE_LOCK xserver_${server})
    if(NOT T_NAME IN_LIST QELTO_SCALE2_PENDING)
      add_test(NAME ${T_NAME}_scale2
               COMMAND ${QELTO_TEST_SUPPORT}/on-display.sh ${CMAKE_BINARY_DIR}/xserver-${server} $<TARGET_FILE:${T_NAME}>)
      set_tests_properties(${T_NAME}_scale2 PROPERTIES FIXTURES_REQUIRED xserver_${server} RESOURCE_LOCK xserver_${server}
                                                       TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env};GDK_SCALE=2")
    endif()
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# qelto_add_display_test(NAME <name> COMMAND <arg>... [SERVERS <fixture>...] [TIMEOUT <s>]
#                        [ENVIRONMENT <var=value>...] [PROPERTIES <property> <value>...] [NO_SCALE2])
#   A display test with a command of its own (another server, a session bus, a
#   sound server): runs as <name> and, unless pending or NO_SCALE2, as
#   <name>_scale2 with GDK_SCALE=2. Each of SERVERS is a fixture it needs and a
#   resource it holds while it runs.
function(qelto_add_display_test)
  cmake_parse_arguments(T "NO_SCALE2" "NAME;TIMEOUT" "COMMAND;SERVERS;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(scales 1)
  if(NOT T_NO_SCALE2 AND NOT T_NAME IN_LIST QELTO_SCALE2_PENDING)
    list(APPEND scales 2)
  endif()
  foreach(scale ${scales})
    set(name ${T_NAME})
    set(env ${T_ENVIRONMENT})
    if(scale EQUAL 2)
      set(name ${T_NAME}_scale2)
      list(APPEND env GDK_SCALE=2)
    endif()
    add_test(NAME ${name} COMMAND ${T_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" ${T_PROPERTIES})
    if(T_SERVERS)
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${T_SERVERS}" RESOURCE_LOCK "${T_SERVERS}")
    endif()
  endforeach()
endfunction()
