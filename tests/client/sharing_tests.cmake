# Sharing: the password rule alone, and the shared folder's password and the sharing dialog
# against the relay and the reference server.
quorix_add_test(client_sharing_password SOURCES test_sharing_password.cpp scripted_prompts.h LIBS velmaro_sharing QT)
quorix_add_test(client_sharing SOURCES test_sharing.cpp storage_fixture.cpp recording_window.h scripted_prompts.h
                LIBS velmaro_sharing GUI TIMEOUT 300)
quorix_add_test(client_sharing_replies SOURCES test_sharing_replies.cpp scripted_ftp_peer.cpp recording_window.h
                scripted_prompts.h LIBS velmaro_sharing GUI)
# The same layout at twice the size.
add_test(NAME client_sharing_layout_200 COMMAND client_sharing_replies layoutShowsWholeTexts)
set_tests_properties(client_sharing_layout_200 PROPERTIES TIMEOUT 60 ENVIRONMENT
    "QUORIX_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};QUORIX_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
