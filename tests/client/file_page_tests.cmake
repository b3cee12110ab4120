# The file page: size and transfer texts, progress, and the file list against the relay and
# the reference server.
quorix_add_test(client_file_transfer_texts SOURCES test_file_transfer_texts.cpp LIBS velmaro_file_navigation QT)
quorix_add_test(client_file_progress SOURCES test_file_progress.cpp recording_window.h LIBS velmaro_file_page GUI)
quorix_add_test(client_file_list SOURCES test_file_list.cpp storage_fixture.cpp recording_window.h
                LIBS velmaro_file_page GUI TIMEOUT 300)
quorix_add_test(client_file_list_names SOURCES test_file_list_names.cpp recording_window.h LIBS velmaro_file_page GUI)
