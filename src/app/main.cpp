#include <QApplication>
#include <QScreen>

#include "canvas_view/canvas_view.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    canvas_view::CanvasView view("white");
    view.setWindowTitle("Pintavo");
    view.setFixedSize(QGuiApplication::primaryScreen()->size());
    view.show();
    return app.exec();
}
