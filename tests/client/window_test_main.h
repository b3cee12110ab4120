#pragma once

// The main of the window tests: the embedded browser needs its sandbox off when running as
// root and shared GL contexts before the application object exists.
#include <QApplication>
#include <QTest>
#include <unistd.h>

#define WINDOW_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char **argv) {                                                                        \
        if (geteuid() == 0)                                                                                  \
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                                     \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
