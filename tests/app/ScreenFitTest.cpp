// SPDX-License-Identifier: GPL-3.0-or-later
// Every window on the screens players have, one screen a run (see tests/CMakeLists.txt):
// laptops of 1366 x 768 at 100, 125 and 150 %, 1920 x 1080 at 150 % and 1280 x 720, each with
// a window manager's frames and a task bar of 48 pixels on a virtual X display, and the
// offscreen platform's 1600 x 1000 at 150 %. PYKORA_FIT_SCREEN names the screen in device
// pixels and PYKORA_FIT_TASKBAR the task bar's height. Each window opens within the screen's
// free area, keeps its design wherever the area has room for it, else scrolls its form
// inside with the status line and the buttons in view, and at its smallest size its
// controls neither overlap nor cut their captions. The status line's notes and fields keep
// to their room at every size.
#include "CaptionFit.h"
#include "TestSupport.h"
#include "dialogs/CharacterEditor.h"
#include "dialogs/ExclusionEditor.h"
#include "dialogs/StatsDialog.h"
#include "mainwindow/StatusLine.h"
#include "platform/Look.h"
#include "platform/ScreenFit.h"
#include "program/Program.h"
#include "Locations.h"
#include "Recovery.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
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

    // Waits until the window system has framed the window. Qt on X11 keeps the frame it
    // read until the window system next says where the window is, which it need not do after
    // framing a window shown again; a move makes it say so.
    static void WaitForFrame(QWidget* w)
    {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (!QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); }, 2000))
            w->move(w->pos() + QPoint(0, 1));
        QTRY_VERIFY(w->frameGeometry() != w->geometry());
    }

    // Whether the free area holds a window of the client size with the window's frame.
    bool Holds(QWidget* w, const QSize& client) const
    {
        const QSize frame = w->frameGeometry().size() - w->geometry().size();
        return client.width() + frame.width() <= Area().width() && client.height() + frame.height() <= Area().height();
    }

    static QString Where(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // The window's frame lies in the screen's free area.
    void VerifyOnScreen(QWidget* w)
    {
        WaitForFrame(w);
        QTRY_VERIFY2(Area().contains(w->frameGeometry()),
                     qPrintable(QStringLiteral("%1: frame %2 in %3")
                                    .arg(w->objectName(), Where(w->frameGeometry()), Where(Area()))));
    }

    // The control shows whole on the screen, inside its window and outside the scrolling form.
    void VerifyInView(QWidget* control)
    {
        QWidget* top = control->window();
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
        const QRect at(control->mapTo(top, QPoint(0, 0)), control->size());
        QVERIFY2(top->rect().contains(at), qPrintable(control->objectName() + QLatin1Char(' ') + Where(at)));
        // Where the window system last put the window.
        const auto global = [control] { return QRect(control->mapToGlobal(QPoint(0, 0)), control->size()); };
        QTRY_VERIFY2(Area().contains(global()), qPrintable(control->objectName() + QLatin1Char(' ') + Where(global())));
        if (auto* scroller = top->findChild<pykora::FormScroller*>())
            QVERIFY2(!scroller->isAncestorOf(control), qPrintable(control->objectName()));
    }

    // Where the area has room for the design, the window opens at its designed size and
    // cannot be made smaller than its designed minimum; where it has not, the window is no
    // larger than the area and can be made as small as it allows, its form scrolling.
    void VerifyDesignWhereRoom(QWidget* w, const QSize& designSize, const QSize& designMinimum)
    {
        const QSize frame = w->frameGeometry().size() - w->geometry().size();
        const QSize room = Area().size() - frame;
        auto* scroller = w->findChild<pykora::FormScroller*>();
        if (Holds(w, designSize)) {
            QCOMPARE(w->size(), designSize);
            if (scroller) {
                QVERIFY(!scroller->verticalScrollBar()->isVisible());
                QVERIFY(!scroller->horizontalScrollBar()->isVisible());
            }
        } else {
            QVERIFY2(w->width() <= room.width() && w->height() <= room.height(),
                     qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(w->width()).arg(w->height()).arg(room.width()).arg(room.height())));
        }
        if (Holds(w, designMinimum)) {
            QCOMPARE(w->minimumSize(), designMinimum);
            if (scroller)
                QCOMPARE(scroller->Shortfall(), QSize(0, 0));
        } else {
            QVERIFY(scroller);
            QVERIFY(w->minimumSize().width() <= room.width() && w->minimumSize().height() <= room.height());
            // The form keeps its own minimum and scrolls, up and down only where only the
            // height lacks; its last control can be scrolled into view.
            w->resize(w->minimumSize());
            QTest::qWait(20);
            QWidget* form = scroller->widget();
            const QSize formMinimum = form->minimumSizeHint().expandedTo(form->minimumSize());
            QVERIFY(form->width() >= formMinimum.width() && form->height() >= formMinimum.height());
            QVERIFY(scroller->verticalScrollBar()->isVisible() || scroller->horizontalScrollBar()->isVisible());
            if (designMinimum.width() + frame.width() <= Area().width())
                QVERIFY(!scroller->horizontalScrollBar()->isVisible());
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
            QCOMPARE(form->mapTo(scroller->viewport(), QPoint(0, form->height())).y(), scroller->viewport()->height());
            scroller->verticalScrollBar()->setValue(0);
        }
    }

    // At its smallest the window still lays out cleanly.
    void VerifyCleanAtMinimum(QWidget* w, const QStringList& data = {})
    {
        w->resize(w->minimumSize());
        QTest::qWait(20);
        QStringList faults = Overlaps(w) + Squeezed(w) + CaptionFit(data).Clipped(w);
        QVERIFY2(faults.isEmpty(), qPrintable(w->objectName() + QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }

    // Shows a tooltip as resting the pointer at the point would; its text.
    static QString ToolTipAt(QWidget* w, const QPoint& at)
    {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("(a tooltip stays)");
        QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // The note on the status line stays clear of every field still showing, in view with its
    // whole height, and is cut in the middle with the whole of it in its tooltip when it is
    // longer than its room.
    void VerifyNoteReadable(const QString& note)
    {
        auto* bar = find<pykora::StatusLine>("StatusBar");
        QTRY_COMPARE(bar->currentMessage(), note);
        VerifyInView(bar);
        const QRect room = bar->NoteRect();
        QVERIFY(!room.isEmpty());
        for (QLabel* field : bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(!field->isVisible() || !field->geometry().intersects(room), qPrintable(field->objectName()));
        QVERIFY(bar->fontMetrics().height() <= bar->height());
        const QString shown = bar->ShownNote();
        QVERIFY(bar->fontMetrics().horizontalAdvance(shown) <= room.width());
        if (bar->fontMetrics().horizontalAdvance(note) <= room.width()) {
            QCOMPARE(shown, note);
            QCOMPARE(ToolTipAt(bar, room.center()), QString());
        } else {
            QVERIFY2(shown.contains(QChar(0x2026)) && shown.size() > 10, qPrintable(shown));
            QVERIFY(note.startsWith(shown.left(5)) && note.endsWith(shown.right(5)));
            QCOMPARE(ToolTipAt(bar, room.center()), note);
        }
        QToolTip::hideText();
    }

    // The window at its opened size, then at its smallest.
    template <typename Check>
    void AtEverySize(QWidget* w, Check check)
    {
        const QSize opened = w->size();
        check();
        w->resize(w->minimumSize());
        QTest::qWait(20);
        check();
        w->resize(opened);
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

    // The premise: the screen is the row's, in device pixels, less its task bar, and the
    // window system draws frames round the windows.
    void theScreenIsTheRows()
    {
        const QStringList size = qEnvironmentVariable("PYKORA_FIT_SCREEN").split(QLatin1Char('x'));
        QCOMPARE(size.size(), 2);
        const int taskBar = qEnvironmentVariableIntValue("PYKORA_FIT_TASKBAR");
        QScreen* screen = QGuiApplication::primaryScreen();
        const qreal ratio = screen->devicePixelRatio();
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
        QVERIFY(std::abs(screen->geometry().width() * ratio - size[0].toInt()) <= 2);
        QVERIFY(std::abs(screen->geometry().height() * ratio - size[1].toInt()) <= 2);
        QTRY_VERIFY(std::abs(Area().height() * ratio - (size[1].toInt() - taskBar)) <= 2);
        WaitForFrame(window.get());
    }

    void mainWindowFits()
    {
        VerifyOnScreen(window.get());
        VerifyDesignWhereRoom(window.get(), QSize(792, 563), QSize(792, 563));
        VerifyInView(find<QStatusBar>("StatusBar"));
        VerifyCleanAtMinimum(window.get(), {QStringLiteral("MmDelNo")});
        VerifyInView(find<QStatusBar>("StatusBar"));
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
        // Its designed minimum is its layout's with the whole form.
        auto* scroller = dialog->findChild<pykora::FormScroller*>();
        VerifyDesignWhereRoom(dialog, QSize(680, 680), dialog->minimumSize() + scroller->Shortfall() - scroller->Bars());
        VerifyInView(find<QPushButton>(dialog, "BtClose"));
        VerifyCleanAtMinimum(dialog);
        VerifyInView(find<QPushButton>(dialog, "BtClose"));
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
        VerifyDesignWhereRoom(&editor, QSize(463, 149), QSize(463, 149));
        VerifyInView(find<QPushButton>(&editor, "BtUpdate"));
        VerifyCleanAtMinimum(&editor);
    }

    void exclusionDialogFits()
    {
        pykora::ExclusionEditor dialog(window.get());
        dialog.show();
        VerifyOnScreen(&dialog);
        VerifyDesignWhereRoom(&dialog, QSize(472, 333), QSize(472, 333));
        VerifyCleanAtMinimum(&dialog);
    }

    // Qt's own file dialogs, where no desktop offers its own, open within the area with their
    // buttons in view.
    void fileDialogsFit_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void fileDialogsFit()
    {
        QFETCH(bool, save);
        pykora::Platform real;
        const pykora::FileDialogOptions options{save ? QStringLiteral("名前を付けて保存") : QStringLiteral("開く"),
                                                QStringLiteral("CharList.txt"), QStringLiteral("テキストファイル (*.txt)"),
                                                dir->path(), !save};
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            QFileDialog* dialog = nullptr;
            const auto cancel = qScopeGuard([&] {
                if (dialog)
                    dialog->reject();
            });
            QVERIFY(QTest::qWaitFor([&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog != nullptr;
            }));
            VerifyOnScreen(dialog);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            for (QAbstractButton* b : buttons->buttons()) {
                QTRY_VERIFY2(!b->size().isEmpty(), qPrintable(b->text()));
                VerifyInView(b);
            }
            // Qt's dialog is laid out by Qt; at its smallest its buttons are still in view.
            dialog->resize(dialog->minimumSize());
            QTest::qWait(20);
            for (QAbstractButton* b : buttons->buttons())
                VerifyInView(b);
            seen = true;
        });
        const std::optional<QString> chosen = save ? real.GetSaveFileName(window.get(), options) : real.GetOpenFileName(window.get(), options);
        QVERIFY(!chosen);
        QVERIFY(seen);
    }

    // The notice of recovery copies, put on the line as the window is made, and a notice
    // longer than any window is wide: readable at the window's opened size and at its
    // smallest, never over the version field.
    void notesAreReadable_data()
    {
        QTest::addColumn<bool>("longNote");
        QTest::newRow("copies left behind") << false;
        QTest::newRow("copy cannot be kept") << true;
    }
    void notesAreReadable()
    {
        QFETCH(bool, longNote);
        QVERIFY(!pykora::WriteRecoveryCopy(pykora::RecoveryFolder(pykora::UserDataFolder()), "Left\t12345\r\n",
                                           std::time(nullptr)).empty());
        openWindow();
        auto* bar = find<pykora::StatusLine>("StatusBar");
        QString note = bar->currentMessage();
        QVERIFY2(note.contains(QStringLiteral("復旧用コピー")), qPrintable(note));
        if (longNote) {
            note = QStringLiteral("保存していない変更の復旧用コピーを %1 に作れません（%2）。名簿を保存してください")
                       .arg(QDir::toNativeSeparators(dir->path() + QStringLiteral("/とても長いフォルダの名前/").repeated(4)),
                            QStringLiteral("デバイスに空き領域がありません"));
            bar->showMessage(note);
        }
        VerifyOnScreen(window.get());
        AtEverySize(window.get(), [&] { VerifyNoteReadable(note); });
    }

    // A status text longer than its field is cut at its end with the whole text in its
    // tooltip; it neither runs over the version field nor widens the window.
    void longStatusTextsStayInTheirField()
    {
        VerifyOnScreen(window.get());
        const QSize least = window->minimumSize();
        auto* version = find<QLabel>("StatusPanel0");
        auto* field = find<pykora::StatusField>("StatusPanel1");
        const QString text = QStringLiteral("１等：0 本、２等：0 本、３等：12 本、４等：345 本、５等：6789 本 ").repeated(4);
        field->setText(text);
        QTest::qWait(20);
        QCOMPARE(window->minimumSize(), least);
        AtEverySize(window.get(), [&] {
            QVERIFY(version->isVisible() && field->isVisible());
            QVERIFY(!version->geometry().intersects(field->geometry()));
            VerifyInView(field);
            QCOMPARE(field->text(), text);
            const QString shown = field->ShownText();
            QVERIFY2(shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1)), qPrintable(shown));
            QVERIFY(field->fontMetrics().horizontalAdvance(shown) <= field->contentsRect().width());
            QCOMPARE(ToolTipAt(field, field->rect().center()), text);
        });
        // A text with room shows whole, with no tooltip.
        field->setText(QStringLiteral("１等：1 本"));
        QCOMPARE(field->ShownText(), field->text());
        QCOMPARE(ToolTipAt(field, field->rect().center()), QString());
    }
};

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
