// gtest main for the user interface: a QGuiApplication on the main thread, Qt Quick's software
// renderer, and the application's fonts and QML types, as the application sets them up.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "services/worker_job.h"
#include "ui/qml_registration.h"
#include "ui/resource_fonts.h"

int main(int argc, char** argv) {
    // Offscreen unless told otherwise, also when ctest lists the tests.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    registerResourceFonts();
    registerHalvikQmlTypes();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    finishWorkerJobs();
    return result;
}
