// The window tests run on Qt's offscreen platform unless told otherwise, so
// they need no display and never take the keyboard or mouse of a desktop.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The offscreen platform says for every dialog that it cannot pass size
// hints on or raise a window; that says nothing about the code under test.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains("propagateSizeHints") || message.contains("XDG_RUNTIME_DIR") ||
        message.contains("does not support raise()"))
        return;
    qt_message_output(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietHandler);
    QApplication application(argc, argv);
    application.setApplicationName("Quillstack");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
