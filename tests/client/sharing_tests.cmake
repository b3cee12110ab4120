# Sharing: the password rule alone, and the shared folder's password and the sharing dialog
# against the relay and the reference server.
quorix_add_test(client_sharing_password SOURCES test_sharing_password.cpp scripted_prompts.h LIBS velmaro_sharing QT)
quorix_add_test(client_sharing SOURCES test_sharing.cpp storage_fixture.cpp recording_window.h scripted_prompts.h
                LIBS velmaro_sharing GUI TIMEOUT 300)
