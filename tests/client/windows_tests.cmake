# In-process tests of the main window, the welcome page and the help panel (embedded
# browsers on the offscreen platform, the real relay and reference server).
set(window_test_helpers window_test_main.h window_test_folder.h window_under_test.h scripted_prompts.h)
quorix_add_test(client_window_layout SOURCES test_window_layout.cpp storage_fixture.cpp ${window_test_helpers}
                LIBS velmaro_windows GUI TIMEOUT 300)
quorix_add_test(client_window_welcome_help
                SOURCES test_window_welcome_help.cpp storage_fixture.cpp recording_web_server.h ${window_test_helpers}
                LIBS velmaro_windows Qt6::Network GUI TIMEOUT 300)
quorix_add_test(client_window_bad_input SOURCES test_window_bad_input.cpp storage_fixture.cpp ${window_test_helpers}
                LIBS velmaro_windows GUI TIMEOUT 300)
