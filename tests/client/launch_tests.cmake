# Opening a local file in its registered program. Included by tests/client/CMakeLists.txt.
quorix_add_test(client_launch SOURCES test_launch_editor.cpp LIBS velmaro_launch QT)
