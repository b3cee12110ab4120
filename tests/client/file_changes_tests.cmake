# Delete, rename and new folder against the relay and the reference server.
quorix_add_test(client_file_changes SOURCES test_file_changes.cpp storage_fixture.cpp recording_window.h
                scripted_prompts.h LIBS velmaro_file_changes QT TIMEOUT 300)
