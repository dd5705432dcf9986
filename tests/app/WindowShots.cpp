// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every window of the program to PNG files, for looking at captions, Qt's own
// texts and colours by eye:  pykora_shots OUT_FOLDER [dark]
#include "platform/Platform.h"
#include "program/Program.h"
#include "Roster.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "dialogs/ExclusionEditor.h"
#include "mainwindow/MainWindow.h"
#include "dialogs/CharacterEditor.h"
#include "dialogs/StatsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <cstdio>

namespace {

// Grabs the widget as it is drawn at this moment and writes the image to the file. A failed save
// only prints a FAILED line on standard output and stops nothing, so the other shots are still
// made.
void Save(QWidget* widget, const QString& file)
{
    // Pending layout, repaint and queued work from the calls just made runs first. Without it the
    // grab could show the widget before its latest texts and colours arrive.
    QApplication::processEvents();
    const bool ok = widget->grab().save(file);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication takes argc by reference and strips the options Qt itself understands, so the
    // count checked below covers only the arguments left over.
    QApplication app(argc, argv);
    // The temporary folder lives until main returns and is removed then. Its path is handed over
    // before any setting is read or any window is made.
    QTemporaryDir folders;
    guitest::KeepOutOfUserFolders(folders.path());
    if (argc < 2) {
        std::fprintf(stderr, "usage: pykora_shots OUT_FOLDER [dark]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Only the exact word dark as the second argument selects the dark palette; any other word
    // gives the normal shots.
    const bool dark = argc > 2 && qstrcmp(argv[2], "dark") == 0;
    QDir().mkpath(out);
    // For OUT /tmp/s and base main-empty this gives /tmp/s/main-empty.png, or
    // /tmp/s/main-empty-dark.png with dark, so a normal run and a dark run can share one folder.
    auto name = [&](const char* base) {
        return out + QLatin1Char('/') + QString::fromLatin1(base) +
               (dark ? QStringLiteral("-dark.png") : QStringLiteral(".png"));
    };

    pykora::LoadQtTranslation();
    pykora::ApplyLook();
    // The dark palette is set after ApplyLook, so it is the application palette in force when
    // every window below is made.
    if (dark)
        QApplication::setPalette(guitest::DarkPalette());

    // Twelve rows alternate a CP932 name with an ASCII one, each followed by its row number, ten
    // tab-separated slot numbers and CR LF.
    QByteArray roster;
    for (int i = 0; i < 12; ++i) {
        roster += (i % 2 ? QByteArray("\x83\x4c\x83\x83\x83\x89\x96\xbc") : QByteArray("Bob")) +
                  QByteArray::number(i);
        // For i = 1, s = 1: (7919 + 104729) % 90000 = 22648, plus 10000 gives 32648. Every value
        // lies between 10000 and 99999, so each slot holds five digits.
        for (int s = 0; s < 10; ++s)
            roster += '\t' + QByteArray::number(10000 + (i * 7919 + s * 104729) % 90000);
        roster += "\r\n";
    }
    const QString rosterPath = QDir(out).filePath(QStringLiteral("roster.txt"));
    QFile file(rosterPath);
    // The roster is written into OUT itself. If it cannot be written whole, main returns 1 before
    // any window exists.
    if (!file.open(QIODevice::WriteOnly) || file.write(roster) != roster.size())
        return 1;
    file.close();

    // Message boxes are recorded, not shown: the shots are of the windows.
    RecordingPlatform platform;
    pykora::RosterDocument document;
    pykora::MainWindow window(platform, document);
    // Both editors are children of the window, so Qt deletes them along with it. SetDialogs gives
    // the window these same instances, which are later shown and grabbed here.
    auto* orbNo = new pykora::CharacterEditor(platform, &window);
    auto* delNo = new pykora::ExclusionEditor(&window);
    window.SetDialogs(orbNo, delNo);
    window.show();
    Save(&window, name("main-empty"));
    window.LoadRoster(rosterPath);
    Save(&window, name("main-loaded"));

    auto set = [&](const char* box, const char* text) {
        window.findChild<QLineEdit*>(QString::fromLatin1(box))->setText(QString::fromLatin1(text));
    };
    auto* model = qobject_cast<pykora::RosterModel*>(window.findChild<QTreeView*>(QStringLiteral("LvList"))->model());
    // The text in row 1, column 3 of the loaded list becomes the first winning number, so the
    // check has a number from the roster itself to match. Its last two digits later pick the chart
    // bar.
    const QString first = model->index(1, 3).data().toString();
    set("EdLuckyNum", first.toLatin1().constData());
    set("EdLuckyNum2", "1234 5678");
    set("EdLuckyNum3", "123");
    set("EdLuckyNum4", "00,01,02");
    set("EdLuckyNum5", "7");
    window.findChild<QToolButton*>(QStringLiteral("BtCheck"))->click();
    Save(&window, name("main-checked"));
    // A selected row keeps its prize colours.
    auto* list = window.findChild<QTreeView*>(QStringLiteral("LvList"));
    // Selecting row 1 and focusing the list draws the selection over the row whose number was used
    // as a winning number.
    list->setCurrentIndex(model->index(1, 0));
    list->setFocus();
    Save(&window, name("main-checked-selected"));

    window.findChild<QCheckBox*>(QStringLiteral("CbHit5"))->setChecked(true);
    Save(&window, name("main-checkboxes"));
    // The box is cleared again so that the statue run below is not made with it.
    window.findChild<QCheckBox*>(QStringLiteral("CbHit5"))->setChecked(false);

    // A statue run pauses to show the endings it placed.
    model->setCheckBoxes(true);
    // Check boxes are turned on and row 1 is ticked, so the statue run has a character to place
    // endings for.
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    window.findChild<QCheckBox*>(QStringLiteral("CbHitZou"))->setChecked(true);
    bool paused = false;
    // The timer can fire while the click is still running only if the run waits in an event loop;
    // the window is then grabbed mid-run. If it never waits, paused stays false and the line below
    // reports it.
    QTimer::singleShot(150, &window, [&] {
        paused = true;
        Save(&window, name("main-pause"));
    });
    window.findChild<QToolButton*>(QStringLiteral("BtMakeNo"))->click();
    if (!paused)
        std::printf("no pause seen\n");
    window.findChild<QCheckBox*>(QStringLiteral("CbHitZou"))->setChecked(false);

    // The editor is filled from document row 1, the row ticked above.
    orbNo->LoadFromItem(document.Rows()[1]);
    orbNo->show();
    Save(orbNo, name("editor"));
    orbNo->NoCheck(orbNo->findChild<QLineEdit*>(QStringLiteral("EdOrbNo02")));
    // The third box gets the two-digit text 12 before NoCheck judges it, so the second editor shot
    // shows that judgement.
    orbNo->findChild<QLineEdit*>(QStringLiteral("EdOrbNo03"))->setText(QStringLiteral("12"));
    orbNo->NoCheck(orbNo->findChild<QLineEdit*>(QStringLiteral("EdOrbNo03")));
    Save(orbNo, name("editor-fault"));
    orbNo->hide();

    delNo->show();
    Save(delNo, name("exclusions"));
    delNo->hide();

    pykora::StatsDialog stats(&window);
    stats.LoadFromRoster(document.Rows());
    stats.show();
    Save(&stats, name("stats"));
    // A bar clicked: its holders by row number, name and slot.
    auto* chart = stats.findChild<pykora::EndingChart*>(QStringLiteral("PbEnding"));
    // The bar clicked is the last two digits of the first winning number: for 32648 that is bar
    // 48.
    QTest::mouseClick(chart, Qt::LeftButton, {}, chart->BarArea(first.right(2).toInt()).center());
    Save(&stats, name("stats-holders"));
    stats.hide();

    QFileDialog dialog(&window, QStringLiteral("開く"), out,
                       QStringLiteral("テキストファイル(*.TXT);;すべてのファイル(*.*)"));
    // Qt's own dialog is used instead of the platform's, because grab() can capture only Qt's
    // widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    pykora::FitOwnFileDialog(dialog);
    dialog.show();
    // The folder's entries come in after the dialog opens.
    QTest::qWait(300);
    Save(&dialog, name("file-dialog"));
    dialog.hide();

    // These boxes are built directly with QMessageBox, not through the recording platform, so Qt's
    // own button texts appear in the shots.
    QMessageBox box(QMessageBox::Information, QStringLiteral("エラー"),
                    QStringLiteral("当選番号が空欄又は正しく入力されていない箇所があります"), QMessageBox::Ok,
                    &window);
    box.show();
    Save(&box, name("message-box"));
    QMessageBox question(QMessageBox::Warning, QStringLiteral("名前を付けて保存"), QStringLiteral("x"),
                         QMessageBox::Yes | QMessageBox::No, &window);
    question.show();
    Save(&question, name("question-box"));
    // The result is 0 even when some shots failed; only the FAILED lines show it.
    return 0;
}
