// The floor for any window that shows text: the bare window with one label.
// Its first text reads the font configuration and loads a font, which the
// bare window never does before it maps.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("label"));
    window.setCentralWidget(new QLabel(QStringLiteral("Welcome to Lune Dream"), &window));
    window.showMaximized();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
