quorix_add_test(client_skin_pictures SOURCES test_skin_pictures.cpp LIBS Qt6::Gui QT)
