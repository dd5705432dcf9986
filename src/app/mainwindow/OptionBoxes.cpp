// SPDX-License-Identifier: GPL-3.0-or-later
// The option check boxes with handlers: row check boxes, one-time warnings and interlocks.
#include "mainwindow/MainWindow.h"

#include "ui_MainWindow.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>

namespace pykora {

namespace {

QString WarningTitle()
{
    return QStringLiteral("ご利用は計画的に！");
}

// The system's grey-text and window-text colours.
QColor GrayText()
{
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

QColor WindowText()
{
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

// The caption colour of a box whether or not its window is active; a disabled box keeps the
// style's own greyed look.
void SetCaptionColour(QCheckBox* box, const QColor& colour)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, colour);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, GrayText());
    box->setPalette(palette);
}

} // namespace

void MainWindow::CbHit5Click()
{
    platform_.ProcessMessages();
    model_->setCheckBoxes(ui->CbHit5->isChecked() || ui->CbHitZou->isChecked());
}

void MainWindow::CbNo2Click()
{
    if (ui->CbNo2->isChecked() && No2WarningPending) {
        No2WarningPending = false;
        platform_.ShowInfo(QStringLiteral("このオカルトは非常に危険ゆえ自己責任でヨロシク('　Д')ｂ"),
                           WarningTitle());
    }
}

void MainWindow::CbAim3Click()
{
    QCheckBox* const locked[] = {ui->CbAim4, ui->CbNo3, ui->CbNo2, ui->CbNo3No, ui->CbOldPom};
    if (ui->CbAim3->isChecked()) {
        if (Aim3WarningPending) {
            Aim3WarningPending = false;
            platform_.ShowInfo(QStringLiteral("このオプションはキャラが５０人以上居る時から生きてきます\n"
                                              "他オプションの一部が使えなくなりますんで注意してね♪('∇　')ｂ"),
                               WarningTitle());
        }
        for (QCheckBox* box : locked)
            SetCaptionColour(box, GrayText());
        for (QCheckBox* box : locked)
            box->setEnabled(false);
        // Unchecking runs each box's own handler, as a click would.
        for (QCheckBox* box : locked)
            box->setChecked(false);
    } else {
        for (QCheckBox* box : locked) {
            SetCaptionColour(box, WindowText());
            box->setEnabled(true);
        }
    }
}

void MainWindow::CbNoFastZeroClick()
{
    if (ui->CbNoFastZero->isChecked()) {
        if (NoFastZeroWarningPending) {
            NoFastZeroWarningPending = false;
            platform_.ShowInfo(QStringLiteral("公正な抽選だと１／１０で先頭０が来るから注意だぞ！('Д')"),
                               WarningTitle());
        }
        // Unchecking CbNoZeroRen brings this handler back once; it then finds nothing to do.
        ui->CbNoZeroRen->setChecked(false);
        ui->CbNoZeroRen->setEnabled(false);
    } else {
        ui->CbNoZeroRen->setEnabled(true);
    }
}

} // namespace pykora
