#include "Program.h"
#include "TestSupport.h"
#include "Text.h"
#include "sMain.h"
#include "sStats.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using pykora::TFmStats;

namespace {

QString Two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

class StatsTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    // Writes a roster file (ASCII names) and opens it through the window.
    void loadRoster(const QStringList& lines)
    {
        const QString file = path("roster.txt");
        QVERIFY(guitest::WriteAll(file, lines.join(QStringLiteral("\r\n")).toLatin1()));
        QVERIFY(window->LoadRoster(file));
    }

    // Ten characters holding the endings 00 to 99, character c the endings c0 to c9,
    // except that character 1 has no number in Orb04 (so 13 is a hole) and a short text in
    // Orb05 (which counts for nothing).
    QStringList AllEndingsWithOneHole()
    {
        QStringList lines;
        for (int c = 0; c < 10; ++c) {
            QStringList fields{QStringLiteral("chara%1").arg(c)};
            for (int s = 0; s < 10; ++s)
                fields.append(QStringLiteral("555") + Two(c * 10 + s));
            if (c == 1) {
                fields[4] = QString();
                fields[5] = QStringLiteral("14");
            }
            lines.append(fields.join(QLatin1Char('\t')));
        }
        return lines;
    }

    // Opens the dialog through the real button; inspect runs while it is up, then the
    // dialog is closed whatever inspect found.
    void withDialog(const std::function<void(TFmStats*)>& inspect)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<TFmStats*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            seen = true;
            inspect(dialog);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtClose")), Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start();
        QTest::mouseClick(button("BtStats"), Qt::LeftButton);
        poll.stop();
        QVERIFY2(seen, "the statistics dialog did not open modally");
        QVERIFY(recorder->messages.isEmpty());
        // The dialog lives for one showing.
        QVERIFY(window->findChild<TFmStats*>() == nullptr);
    }

    static QString rankCell(TFmStats* dialog, int rank, int column)
    {
        auto* table = dialog->findChild<QTreeWidget*>(QStringLiteral("LvRank"));
        return table->topLevelItem(rank - 1)->text(column);
    }

    static void clickHeader(QTreeView* view, int section)
    {
        QHeaderView* header = view->header();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    static QStringList column(QTreeView* view, int c)
    {
        QStringList texts;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            texts.append(view->model()->index(r, c).data().toString());
        return texts;
    }

private slots:
    void initTestCase()
    {
        pykora::ApplyLook();
        pykora::platform::SetPauseScale(0);
    }

    void init()
    {
        setUp();
        openWindow(Wait::Idle);
    }

    void cleanup() { tearDown(); }

    void buttonSitsRightOfTheNearPinButton()
    {
        QToolButton* stats = button("BtStats");
        QToolButton* nearPin = button("BtNearCheck");
        QCOMPARE(stats->text(), QStringLiteral("統計"));
        QCOMPARE(stats->parentWidget(), nearPin->parentWidget());
        QCOMPARE(stats->focusPolicy(), Qt::NoFocus);
        QVERIFY(!stats->icon().isNull());
        QCOMPARE(stats->geometry().top(), nearPin->geometry().top());
        QCOMPARE(stats->height(), nearPin->height());
        QVERIFY(stats->geometry().left() > nearPin->geometry().right());
        // Inside the tool panel's upper row, over no other control.
        QWidget* panel = stats->parentWidget();
        QVERIFY(panel->rect().contains(stats->geometry()));
        for (QWidget* other : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != stats)
                QVERIFY2(!other->geometry().intersects(stats->geometry()), qPrintable(other->objectName()));
        }
    }

    void buttonIsEnabledWhileTheListHoldsARow()
    {
        QToolButton* stats = button("BtStats");
        QVERIFY(!stats->isEnabled());

        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QVERIFY(stats->isEnabled());

        // A roster file without characters empties the list.
        loadRoster({});
        QCOMPARE(window->Model()->rowCount(), 0);
        QVERIFY(!stats->isEnabled());

        loadRoster({QStringLiteral("a\t12345")});
        QVERIFY(stats->isEnabled());

        // A missing file empties the list too.
        QVERIFY(!window->LoadRoster(dir->filePath(QStringLiteral("absent.txt"))));
        QVERIFY(!stats->isEnabled());
    }

    void dialogShowsTheRostersFigures()
    {
        loadRoster(AllEndingsWithOneHole());
        withDialog([this](TFmStats* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("統計"));
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog->parentWidget(), window.get());

            // rank, column: N, D / 10^L, chance of at least one win, expected wins
            QCOMPARE(rankCell(dialog, 4, 1), QStringLiteral("98"));
            QCOMPARE(rankCell(dialog, 4, 2), QStringLiteral("98 / 100"));
            QCOMPARE(rankCell(dialog, 4, 3), QStringLiteral("98%"));
            QCOMPARE(rankCell(dialog, 4, 4), QStringLiteral("0.98"));
            QCOMPARE(rankCell(dialog, 5, 2), QStringLiteral("10 / 10"));
            QCOMPARE(rankCell(dialog, 5, 3), QStringLiteral("100%"));
            QCOMPARE(rankCell(dialog, 5, 4), QStringLiteral("9.8"));
            QCOMPARE(rankCell(dialog, 3, 2), QStringLiteral("98 / 1000"));
            QCOMPARE(rankCell(dialog, 1, 3), QStringLiteral("0.098%"));
            QVERIFY(rankCell(dialog, 1, 0).startsWith(QStringLiteral("１等")));
            const QString note = find<QLabel>(dialog, "LbNote")->text();
            QVERIFY2(note.contains(QStringLiteral("期待値")) && note.contains(QStringLiteral("カバー率")),
                     qPrintable(note));

            // The chart: its counts, a red mark under each hole and none under a held ending.
            auto* chart = find<pykora::TEndingChart>(dialog, "PbEnding");
            QCOMPARE(chart->Counts()[13], 0);
            QCOMPARE(chart->Counts()[14], 0);
            QCOMPARE(chart->Counts()[12], 1);
            QCOMPARE(chart->Counts()[99], 1);
            const QImage image = chart->grab().toImage();
            const QColor red(255, 0, 0);
            for (int e = 0; e < 100; ++e) {
                const QColor mark = image.pixelColor(chart->HoleMarkArea(e).center());
                QVERIFY2((mark == red) == (e == 13 || e == 14), qPrintable(Two(e)));
            }
            QVERIFY(find<QWidget>(dialog, "GbEnding")
                        ->property("title")
                        .toString()
                        .contains(QStringLiteral("98 / 100")));

            const QString holes = find<QPlainTextEdit>(dialog, "MmHoles")->toPlainText();
            QVERIFY2(holes.contains(QStringLiteral("４等の穴（下２桁）： 2 個\n13 14\n")), qPrintable(holes));
            QVERIFY(holes.contains(QStringLiteral("３等の穴（下３桁）： 902 個\n000 001 ")));

            // One line per character in roster order; chara1 holds eight last digits.
            auto* list = find<QTreeView>(dialog, "LvChar");
            QCOMPARE(list->model()->rowCount(), 10);
            QCOMPARE(list->model()->index(1, 1).data().toString(), QStringLiteral("chara1"));
            QCOMPARE(list->model()->index(1, 2).data().toString(), QStringLiteral("8"));
            QCOMPARE(list->model()->index(1, 3).data().toString(), QStringLiteral("8"));
            QCOMPARE(list->model()->index(1, 4).data().toString(), QStringLiteral("80%"));
            QCOMPARE(list->model()->index(0, 4).data().toString(), QStringLiteral("100%"));
        });
    }

    void characterListSortsByClickedColumn()
    {
        // Last digits per character: 3, 10, 1, 10 and 2; "No." keeps the roster order.
        loadRoster({
            QStringLiteral("beta\t11111\t11112\t11113"),
            QStringLiteral("alpha\t00000\t00001\t00002\t00003\t00004\t00005\t00006\t00007\t00008\t00009"),
            QStringLiteral("delta\t22222\t22222"),
            QStringLiteral("gamma\t10000\t10001\t10002\t10003\t10004\t10005\t10006\t10007\t10008\t10009"),
            QStringLiteral("epsilon\t33333\t33330\t333"),
        });
        withDialog([this](TFmStats* dialog) {
            auto* list = find<QTreeView>(dialog, "LvChar");
            QCOMPARE(column(list, 1),
                     QStringList({QStringLiteral("beta"), QStringLiteral("alpha"), QStringLiteral("delta"),
                                  QStringLiteral("gamma"), QStringLiteral("epsilon")}));

            // A first click sorts ascending, a second turns it; the counts sort as numbers,
            // not as text ("10" after "3").
            clickHeader(list, 3);
            QCOMPARE(column(list, 3),
                     QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("10"), QStringLiteral("10")}));
            // Equal counts keep the roster order.
            QCOMPARE(column(list, 1).mid(3), QStringList({QStringLiteral("alpha"), QStringLiteral("gamma")}));
            clickHeader(list, 3);
            QCOMPARE(column(list, 4),
                     QStringList({QStringLiteral("100%"), QStringLiteral("100%"), QStringLiteral("30%"),
                                  QStringLiteral("20%"), QStringLiteral("10%")}));

            // A new column starts ascending again.
            clickHeader(list, 1);
            QCOMPARE(column(list, 1),
                     QStringList({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("delta"),
                                  QStringLiteral("epsilon"), QStringLiteral("gamma")}));
            // The rows stay whole: alpha's figures moved with its name.
            QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("2"));
            QCOMPARE(list->model()->index(0, 3).data().toString(), QStringLiteral("10"));
        });
    }

    void aimedRunCoversEveryEndingAndAPlainRunLeavesHoles()
    {
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        window->Random().Seed(20240601);
        find<QCheckBox>(window.get(), "CbAim4")->setChecked(true);
        QTest::mouseClick(button("BtMakeNo"), Qt::LeftButton);
        withDialog([this](TFmStats* dialog) {
            QCOMPARE(rankCell(dialog, 4, 2), QStringLiteral("100 / 100"));
            QCOMPARE(rankCell(dialog, 4, 4), QStringLiteral("1.00"));
            const auto& counts = find<pykora::TEndingChart>(dialog, "PbEnding")->Counts();
            QVERIFY(std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; }));
            QVERIFY(find<QPlainTextEdit>(dialog, "MmHoles")
                        ->toPlainText()
                        .startsWith(QStringLiteral("４等の穴（下２桁）： 0 個\nなし\n")));
        });

        find<QCheckBox>(window.get(), "CbAim4")->setChecked(false);
        QTest::mouseClick(button("BtMakeNo"), Qt::LeftButton);
        withDialog([this](TFmStats* dialog) {
            // A hundred free draws all but never hit a hundred different endings.
            QCOMPARE(rankCell(dialog, 4, 1), QStringLiteral("100"));
            QCOMPARE(rankCell(dialog, 4, 4), QStringLiteral("1.00"));
            QVERIFY(dialog->Stats().ranks[3].distinct < 100);
            QCOMPARE(rankCell(dialog, 4, 2),
                     QStringLiteral("%1 / 100").arg(dialog->Stats().ranks[3].distinct));
            const auto& counts = find<pykora::TEndingChart>(dialog, "PbEnding")->Counts();
            QVERIFY(std::count(counts.begin(), counts.end(), 0) > 0);
        });
    }
};

QTEST_MAIN(StatsTest)
#include "StatsTest.moc"
