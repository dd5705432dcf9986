// SPDX-License-Identifier: GPL-3.0-or-later
// Every window on a small, scaled screen: QT_SCALE_FACTOR=1.5 on a screen 1000 pixels high
// (tests/app/small-screen.json, with frames round the windows), as ctest runs it. Each
// window opens within the screen's free area, and at its smallest size its controls neither
// overlap nor cut their captions.
#include "CaptionFit.h"
#include "TestSupport.h"
#include "dialogs/CharacterEditor.h"
#include "dialogs/ExclusionEditor.h"
#include "dialogs/StatsDialog.h"
#include "platform/Look.h"
#include "program/Program.h"

#include <QApplication>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using guitest::CaptionFit;

namespace {

QByteArray RosterBytes(int characters)
{
    QByteArray bytes;
    for (int i = 0; i < characters; ++i) {
        bytes += "No Name";
        for (int s = 0; s < 10; ++s)
            bytes += '\t' + QByteArray::number(10000 + i * 997 + s * 37);
        bytes += "\r\n";
    }
    return bytes;
}

// Controls of one layout that overlap one another, as "a / b".
QStringList Overlaps(QWidget* top)
{
    QStringList found;
    QList<QLayout*> layouts = top->findChildren<QLayout*>();
    for (QLayout* layout : layouts) {
        QList<QWidget*> shown;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* w = layout->itemAt(i)->widget();
            if (w && w->isVisibleTo(top))
                shown.append(w);
        }
        for (qsizetype a = 0; a < shown.size(); ++a)
            for (qsizetype b = a + 1; b < shown.size(); ++b)
                if (shown[a]->geometry().intersects(shown[b]->geometry()))
                    found.append(shown[a]->objectName() + QStringLiteral(" / ") + shown[b]->objectName());
    }
    return found;
}

// Controls whose height the layout cut below what they need.
QStringList Squeezed(QWidget* top)
{
    QStringList found;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || !w->parentWidget() || !w->parentWidget()->layout())
            continue;
        const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
        if (w->height() < least.height() || w->width() < least.width())
            found.append(QStringLiteral("%1: %2x%3 < %4x%5")
                             .arg(w->objectName())
                             .arg(w->width())
                             .arg(w->height())
                             .arg(least.width())
                             .arg(least.height()));
    }
    return found;
}

} // namespace

class ScreenFitTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    QRect Area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The window's frame lies in the screen's free area.
    void VerifyOnScreen(QWidget* w)
    {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY2(Area().contains(w->frameGeometry()),
                     qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 in %6x%7")
                                    .arg(w->objectName())
                                    .arg(w->frameGeometry().x())
                                    .arg(w->frameGeometry().y())
                                    .arg(w->frameGeometry().width())
                                    .arg(w->frameGeometry().height())
                                    .arg(Area().width())
                                    .arg(Area().height())));
    }

    // At its smallest the window still lays out cleanly.
    void VerifyCleanAtMinimum(QWidget* w, const QStringList& data = {})
    {
        w->resize(w->minimumSize());
        QTest::qWait(20);
        QStringList faults = Overlaps(w) + Squeezed(w) + CaptionFit(data).Clipped(w);
        QVERIFY2(faults.isEmpty(), qPrintable(w->objectName() + QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }

private slots:
    void initTestCase() { pykora::ApplyLook(); }
    void init()
    {
        setUp();
        openWindow();
        const QString file = path("roster.txt");
        QVERIFY(guitest::WriteAll(file, RosterBytes(100)));
        QVERIFY(window->LoadRoster(file));
    }
    void cleanup() { tearDown(); }

    // The premise: the screen is the one of the report, 1000 device pixels high at 1.5.
    void theScreenIsSmallAndScaled()
    {
        QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->devicePixelRatio(), 1.5);
        // 1000 device pixels are 666 and two thirds logical ones.
        QVERIFY(std::abs(screen->geometry().height() * screen->devicePixelRatio() - 1000) <= 2);
        // The frames the window system would draw are there too.
        QVERIFY(window->frameGeometry().height() > window->geometry().height());
    }

    void mainWindowFits()
    {
        VerifyOnScreen(window.get());
        VerifyCleanAtMinimum(window.get(), {QStringLiteral("MmDelNo")});
    }

    // The main window's memo of exclusion entries shows whole lines, and a scroll bar once
    // the list is longer than the box; the widest entry still fits beside the bar.
    void exclusionMemoShowsWholeLines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 30; ++i)
            lines.push_back(std::to_string(10000 + i * 3331 % 90000));
        window->ApplyExclusionList(lines);
        QTRY_VERIFY(!window->ExclusionMemosFilling());
        auto* memo = find<QPlainTextEdit>("MmDelNo");
        QTest::qWait(20);
        QVERIFY(memo->verticalScrollBar()->isVisible());
        const QFontMetrics metrics = memo->fontMetrics();
        const int margin = int(memo->document()->documentMargin());
        const int room = memo->viewport()->height() - 2 * margin;
        QVERIFY2(room % metrics.lineSpacing() == 0 && room > 0,
                 qPrintable(QStringLiteral("%1 px for lines of %2").arg(room).arg(metrics.lineSpacing())));
        int widest = 0;
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
            widest = std::max(widest, metrics.horizontalAdvance(block.text()));
        QVERIFY2(widest + 2 * margin <= memo->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + margins in %2").arg(widest).arg(memo->viewport()->width())));
        // A short list needs no bar.
        window->ApplyExclusionList({"123", "4567"});
        QTRY_VERIFY(!window->ExclusionMemosFilling());
        QTRY_VERIFY(!memo->verticalScrollBar()->isVisible());
    }

    void statisticsDialogFits()
    {
        QTest::mouseClick(button("BtStats"), Qt::LeftButton);
        auto* dialog = window->findChild<pykora::StatsDialog*>();
        QVERIFY(dialog);
        VerifyOnScreen(dialog);
        VerifyCleanAtMinimum(dialog);
        // Moved off the top and opened again, it comes back whole.
        dialog->close();
        dialog->move(dialog->x(), -200);
        QTest::mouseClick(button("BtStats"), Qt::LeftButton);
        VerifyOnScreen(dialog);
        dialog->close();
    }

    void characterEditorFits()
    {
        pykora::CharacterEditor editor(*platform, window.get());
        pykora::RosterRow row;
        row.name = "No Name";
        editor.LoadFromItem(row);
        editor.show();
        VerifyOnScreen(&editor);
        VerifyCleanAtMinimum(&editor);
    }

    void exclusionDialogFits()
    {
        pykora::ExclusionEditor dialog(window.get());
        dialog.show();
        VerifyOnScreen(&dialog);
        VerifyCleanAtMinimum(&dialog);
    }
};

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
