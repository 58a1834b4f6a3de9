# The drawn controls: state machines without a display, the controls on real
# forms under Xvfb.
qelto_add_test(NAME controls_pic_btn_state_test SOURCES pic_btn_state_test.cpp LIBS qelto_controls)

# The test forms, the handlers that note their calls, and pictures made in code.
add_library(qelto_controls_test_support STATIC controls_fixture.cpp test_pictures.cpp)
qelto_compile_forms(TARGET qelto_controls_test_support SOURCE forms/controls.src NAME controls_forms)
target_link_libraries(qelto_controls_test_support PUBLIC qelto_controls qelto_test_support GTest::gtest)
target_include_directories(qelto_controls_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

qelto_add_test(NAME controls_pic_btn_test SOURCES pic_btn_test.cpp LIBS qelto_controls_test_support DISPLAY)
qelto_add_test(NAME controls_label_test SOURCES label_test.cpp LIBS qelto_controls_test_support qelto_commands DISPLAY)
qelto_add_test(NAME controls_push_button_test SOURCES push_button_test.cpp LIBS qelto_controls_test_support WM)
qelto_add_test(NAME controls_gif_player_test SOURCES gif_player_test.cpp test_pictures.cpp LIBS qelto_controls)
qelto_add_test(NAME controls_pic_box_test SOURCES pic_box_test.cpp LIBS qelto_controls_test_support DISPLAY)
qelto_add_test(NAME controls_drawn_controls_test
               SOURCES drawn_controls_test.cpp ${PROJECT_SOURCE_DIR}/tests/commands/x_probe.cpp
               LIBS qelto_controls_test_support PkgConfig::X11 DISPLAY)
target_include_directories(controls_drawn_controls_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/commands)
# In a ThreadSanitizer build (-fsanitize=thread), the player's tests leave out
# what the toolkit's own uninstrumented threads share.
set_property(TEST controls_gif_player_test controls_pic_box_test APPEND PROPERTY ENVIRONMENT
             "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tsan.supp")
