// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up benchmark: a bare Qt Widgets window with a table and a
// button, as little as a Qt program that shows a list can do.
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* face = new QWidget(&window);
    auto* layout = new QVBoxLayout(face);
    auto* table = new QTableWidget(10, 11, face);
    layout->addWidget(table);
    layout->addWidget(new QPushButton(QStringLiteral("Button"), face));
    window.setCentralWidget(face);
    window.resize(792, 563);
    window.show();
    return QApplication::exec();
}
