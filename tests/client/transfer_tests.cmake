# Download and open, upload and drops, thumbnails: against the real relay and reference
# server, and against a scripted server for replies and names a real one never sends.
quorix_add_test(client_downloads SOURCES test_downloads.cpp storage_fixture.cpp transfer_fixture.h
                LIBS velmaro_transfer QT TIMEOUT 300)
quorix_add_test(client_transfer_replies SOURCES test_transfer_replies.cpp scripted_ftp_peer.cpp
                LIBS velmaro_transfer QT TIMEOUT 120)
quorix_add_test(client_uploads SOURCES test_uploads.cpp storage_fixture.cpp transfer_fixture.h
                LIBS velmaro_transfer QT TIMEOUT 300)
quorix_add_test(client_file_menu_rules SOURCES test_file_menu_rules.cpp LIBS velmaro_transfer QT)
