# The browser control on real pages: the test form compiled with the form
# description compiler, pages served by the test web server on loopback.
set(browser_forms ${CMAKE_CURRENT_BINARY_DIR}/browser_forms.bin)
set(browser_handlers ${CMAKE_CURRENT_BINARY_DIR}/browser_handlers.inc)
add_custom_command(
  OUTPUT ${browser_forms} ${browser_handlers}
  COMMAND qelto-forms compile ${CMAKE_CURRENT_SOURCE_DIR}/browser/forms.src ${browser_forms} ${browser_handlers}
  DEPENDS qelto-forms ${CMAKE_CURRENT_SOURCE_DIR}/browser/forms.src
  COMMENT "Compiling the browser tests' form")
add_custom_target(browser_test_forms DEPENDS ${browser_forms} ${browser_handlers})
qelto_add_test(NAME controls_browser_unit_test SOURCES browser_unit_test.cpp LIBS qelto_controls)
qelto_add_test(NAME controls_browser_test SOURCES browser_test.cpp browser_javascript_test.cpp browser_window_test.cpp browser_fixture.cpp
               LIBS qelto_controls browser_test_server DISPLAY TIMEOUT 600)
add_dependencies(controls_browser_test browser_test_forms)
target_include_directories(controls_browser_test PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
qelto_add_test(NAME controls_browser_process_test SOURCES browser_process_test.cpp LIBS qelto_controls DISPLAY)
