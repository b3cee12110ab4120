quorix_add_test(client_skin_pictures SOURCES test_skin_pictures.cpp test_skin_fixture.h LIBS velmaro_skin GUI)
quorix_add_test(client_skin_picture_set SOURCES test_skin_picture_set.cpp LIBS Qt6::Gui QT)
quorix_add_test(client_skin_button SOURCES test_skin_button.cpp LIBS velmaro_skin GUI)
quorix_add_test(client_skin_slider SOURCES test_skin_slider.cpp LIBS velmaro_skin GUI)
