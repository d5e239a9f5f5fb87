// The interface tests' entry: one offscreen graphical application for every test, with the QML module.
// A binary built with VELTO_TEST_WIDGETS runs a widgets application instead, as the program itself does.
// A binding loop that QML reports while a test runs fails that test: the loop means a value that was
// shown was not the one its binding meant.
#ifdef VELTO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VeltoPlugin)

namespace {

QtMessageHandler qt_default_handler = nullptr;

void fail_on_binding_loop(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("Binding loop detected"))) ADD_FAILURE() << message.toStdString();
    if (qt_default_handler != nullptr) qt_default_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // Test discovery runs this binary without the tests' environment; it still needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    qt_default_handler = qInstallMessageHandler(fail_on_binding_loop);
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
