quorix_add_test(client_skin_picture_set SOURCES test_skin_picture_set.cpp LIBS Qt6::Gui QT)
