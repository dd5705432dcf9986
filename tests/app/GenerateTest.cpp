// SPDX-License-Identifier: GPL-3.0-or-later
#include "Generation.h"
#include "program/Program.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMap>
#include <QMimeData>
#include <QUrl>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString kTitle = QStringLiteral("乱数生成キビシイです！");
const QString kGuard = QStringLiteral("「５等が欲しい」と「像が欲しい」はどちらか片方のみを指定してください");
const QString kAbort = QStringLiteral("「像が欲しい」の数値取得に失敗したような気がするから中断");

QString StatusFor(qint64 count)
{
    return QStringLiteral(" オプション条件により ") + QString::number(count) +
           QStringLiteral(" 回乱数を再生成しました。");
}

// Records, at every paint of a widget, what a probe says about the window then.
class PaintProbe : public QObject {
public:
    PaintProbe(QWidget* watched, std::function<QString()> probe) : watched_(watched), probe_(std::move(probe))
    {
        watched_->installEventFilter(this);
    }
    ~PaintProbe() override { watched_->removeEventFilter(this); }

    QStringList seen;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == watched_ && event->type() == QEvent::Paint)
            seen.append(probe_());
        return false;
    }

private:
    QWidget* watched_;
    std::function<QString()> probe_;
};

} // namespace

class GenerateTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    QCheckBox* box(const char* name) { return find<QCheckBox>(name); }
    void addCharacters(int count)
    {
        for (int i = 0; i < count; ++i)
            QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QCOMPARE(model()->rowCount(), count);
    }
    void tick(int row)
    {
        model()->setCheckBoxes(true);
        QVERIFY(model()->setData(model()->index(row, 0), Qt::Checked, Qt::CheckStateRole));
    }
    void generate() { QTest::mouseClick(button("BtMakeNo"), Qt::LeftButton); }
private slots:
    void initTestCase()
    {
        pykora::ApplyLook();
        SetPauseScale(0);
    }

    void init()
    {
        setUp();
        openWindow(Wait::Idle);
    }

    void cleanup()
    {
        SetPauseScale(0);
        tearDown();
    }

    void fillsEverySlotAndReportsTheCount()
    {
        addCharacters(10);
        // Numbers to colour: a first run, then a check that every number wins.
        generate();
        everyNumberWins(3);
        QCOMPARE(colour(0, 1), QColor(255, 255, 0));

        // While the run pumps messages the window takes no input, but is not disabled.
        // It shows that it runs: the busy pointer over the window, its text boxes too, and a
        // line on the status bar; all as before once the run is over.
        bool runningSeen = false;
        bool enabledDuringRun = false;
        Qt::CursorShape windowPointer = Qt::ArrowCursor;
        Qt::CursorShape boxPointer = Qt::ArrowCursor;
        QString runningLine;
        auto* box = find<QLineEdit>("EdLuckyNum");
        auto* bar = find<QStatusBar>("StatusBar");
        QTimer::singleShot(0, window.get(), [&] {
            runningSeen = document->Generating();
            enabledDuringRun = window->isEnabled();
            windowPointer = window->cursor().shape();
            boxPointer = box->cursor().shape();
            runningLine = bar->currentMessage();
        });
        generate();

        QVERIFY(runningSeen);
        QVERIFY(enabledDuringRun);
        QCOMPARE(windowPointer, Qt::WaitCursor);
        QCOMPARE(boxPointer, Qt::WaitCursor);
        QCOMPARE(runningLine, QStringLiteral("番号を作成しています…"));
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(box->cursor().shape(), Qt::IBeamCursor);
        QVERIFY(bar->currentMessage().isEmpty());
        QVERIFY(!document->Generating());
        QVERIFY(platform->messages.isEmpty());
        QCOMPARE(document->HitDim().Count(), 0);
        const QRegularExpression number(QStringLiteral("^[0-9]{5}$"));
        for (int r = 0; r < 10; ++r) {
            for (int c = 1; c <= pykora::kSlotCount; ++c) {
                QVERIFY2(number.match(cell(r, c)).hasMatch(), qPrintable(cell(r, c)));
                QCOMPARE(colour(r, c), QColor(254, 255, 255));
            }
        }
        const QRegularExpression status(
            QStringLiteral("^ オプション条件により ([0-9]+) 回乱数を再生成しました。$"));
        QVERIFY2(status.match(statusText()).hasMatch(), qPrintable(statusText()));
    }

    // The title bar's close box during a run: the window neither vanishes while the run goes
    // on unseen nor stays open for good; it closes (and so the program ends) once the run is done.
    void closeDuringARunClosesTheWindowWhenTheRunEnds()
    {
        addCharacters(10);
        bool visibleAfterRequest = false;
        bool runningAfterRequest = false;
        QTimer::singleShot(0, window.get(), [&] {
            QCloseEvent request;
            QCoreApplication::sendEvent(window->windowHandle(), &request);
            QCoreApplication::processEvents();
            visibleAfterRequest = window->isVisible();
            runningAfterRequest = document->Generating();
        });
        generate();

        QVERIFY(runningAfterRequest);
        QVERIFY(visibleAfterRequest);
        // The run went to its end, then the window closed as asked.
        const QRegularExpression number(QStringLiteral("^[0-9]{5}$"));
        for (int r = 0; r < 10; ++r)
            for (int c = 1; c <= pykora::kSlotCount; ++c)
                QVERIFY2(number.match(cell(r, c)).hasMatch(), qPrintable(cell(r, c)));
        QTRY_VERIFY(!window->isVisible());
    }

    // Outside a run the close box closes at once.
    void closeOutsideARunClosesAtOnce()
    {
        QCloseEvent request;
        QCoreApplication::sendEvent(window->windowHandle(), &request);
        QVERIFY(request.isAccepted());
        QVERIFY(!window->isVisible());
    }

    void seededWindowGivesTheEnginesNumbers()
    {
        addCharacters(12);
        tick(2);
        box("CbAim4")->setChecked(true);
        box("CbHit5")->setChecked(true);
        box("CbNo4Up")->setChecked(true);
        box("CbOldPom")->setChecked(true);

        // The same seed, options, memo lines and check marks through the core alone.
        pykora::Roster expected = document->Rows();
        pykora::GenerationOptions options;
        options.spreadTwoDigitEndings = options.sureFifthPrize = options.noFewDigitKinds =
            options.noExcludedNumbers = true;
        pykora::RandomSource random(4711);
        const pykora::GenerationResult result = pykora::GenerateNumbers(
            expected, options,
            pykora::ExclusionIndex(std::vector<std::string>{"19367", "3004", "800", "47396", "1017", "379"}),
            random);

        document->Random().Seed(4711);
        generate();
        QCOMPARE(document->Rows(), expected);
        QCOMPARE(statusText(), StatusFor(result.regenerations));
    }

    void exclusionListInForceIsWhatARunRejects()
    {
        // Every three-digit ending excluded: each slot takes its 1000th candidate.
        std::vector<std::string> all;
        for (int i = 0; i < 1000; ++i)
            all.push_back(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
        window->ApplyExclusionList(all);
        QCOMPARE(find<QPlainTextEdit>("MmDelNo")->toPlainText().left(7), QStringLiteral("000\n001"));
        box("CbOldPom")->setChecked(true);
        addCharacters(2);
        generate();
        QCOMPARE(statusText(), StatusFor(20000));

        // A list put in force later is the one the next run reads.
        window->ApplyExclusionList({"999"});
        box("CbNoDupe")->setChecked(false);
        document->Random().Seed(0);
        generate();
        QCOMPARE(statusText(), StatusFor(0));
        QCOMPARE(cell(0, 1), QStringLiteral("68064"));
    }

    void aimThreeOnAFullRosterGivesAThousandEndings()
    {
        addCharacters(pykora::kMaxCharacters);
        box("CbAim3")->setChecked(true);
        generate();
        QSet<QString> endings;
        for (int r = 0; r < pykora::kMaxCharacters; ++r) {
            for (int c = 1; c <= pykora::kSlotCount; ++c) {
                QCOMPARE(cell(r, c).size(), 5);
                endings.insert(cell(r, c).right(3));
            }
        }
        QCOMPARE(endings.size(), 1000);
        QVERIFY(window->isEnabled());
    }

    void emptyListStillReportsZero()
    {
        button("BtMakeNo")->setEnabled(true);
        generate();
        QCOMPARE(statusText(), StatusFor(0));
        QVERIFY(window->isEnabled());
    }

    void bothTargetsAreRefusedAndNothingChanges()
    {
        addCharacters(2);
        generate();
        const pykora::Roster before = document->Rows();
        everyNumberWins(5);
        document->SetStatusText(QStringLiteral("earlier"));
        const int steps = document->UndoCount();
        box("CbHit5")->setChecked(true);
        box("CbHitZou")->setChecked(true);
        generate();

        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages[0].text, kGuard);
        QCOMPARE(platform->messages[0].title, kTitle);
        QCOMPARE(document->Rows(), before);
        QCOMPARE(colour(1, 10), QColor(0, 255, 255));
        QCOMPARE(statusText(), QStringLiteral("earlier"));
        QCOMPARE(document->UndoCount(), steps);
        QVERIFY(window->isEnabled());
    }

    void statueAbortShowsItsMessageAndTheWindowGoesOn()
    {
        addCharacters(1);
        tick(0);
        box("CbHitZou")->setChecked(true);
        box("CbAim4")->setChecked(true);
        everyNumberWins(2);
        QVERIFY(statusText().endsWith(QStringLiteral("本 当選しました。")));
        // Ten distinct endings for one character: with this seed no group digit qualifies.
        document->Random().Seed(3);
        generate();

        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages[0].text, kAbort);
        QCOMPARE(platform->messages[0].title, kTitle);
        // An abort writes no status line of its own; the check's counts went with its colours
        // when the run began.
        QCOMPARE(statusText(), QString());
        QCOMPARE(document->HitDim().Count(), 0);
        for (int c = 1; c <= pykora::kSlotCount; ++c)
            QVERIFY2(cell(0, c).size() <= 2, qPrintable(cell(0, c)));

        // The window takes clicks again.
        QVERIFY(window->isEnabled());
        QTest::mouseClick(button("BtNew"), Qt::LeftButton);
        QCOMPARE(model()->rowCount(), 2);
    }

    // During a run every click, key and drop is ignored, while every control keeps its
    // normal look and the placed endings their normal text colour.
    void runIgnoresInputButKeepsItsLook()
    {
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        addCharacters(3);
        tick(1);
        box("CbHitZou")->setChecked(true);
        auto* first = find<QLineEdit>("EdLuckyNum");
        first->setFocus();
        QTest::keyClicks(first, QStringLiteral("12"));
        QCOMPARE(first->text(), QStringLiteral("12"));

        QMap<QString, bool> enabledBefore;
        for (QWidget* w : window->findChildren<QWidget*>())
            enabledBefore[w->objectName()] = w->isEnabled();
        const QColor textBefore = model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>();

        QStringList changedLook;
        bool probed = false;
        QColor endingText;
        QTimer::singleShot(20, window.get(), [&] {
            probed = document->Generating();
            for (QWidget* w : window->findChildren<QWidget*>())
                if (enabledBefore.value(w->objectName(), w->isEnabled()) != w->isEnabled())
                    changedLook.append(w->objectName());
            endingText = model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>();
            // Input of every kind.
            QTest::mouseClick(button("BtNew"), Qt::LeftButton);
            QTest::keyClicks(first, QStringLiteral("345"));
            QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
            QTest::mouseClick(box("CbNoDupe"), Qt::LeftButton);
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path("roster.txt"))});
            QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window.get(), &drop);
        });
        QVERIFY(guitest::WriteAll(path("roster.txt"), "x\t12345\r\n"));
        SetPauseScale(0.2);
        generate();

        QVERIFY(probed);
        QVERIFY2(changedLook.isEmpty(), qPrintable(changedLook.join(QLatin1Char(' '))));
        QCOMPARE(endingText, textBefore);
        QVERIFY(window->isVisible());
        QCOMPARE(rows(), 3);
        QVERIFY(box("CbNoDupe")->isChecked());
        QCOMPARE(first->text(), QStringLiteral("12"));
        QCOMPARE(cell(0, 1).size(), 5);

        // The focus is back where it was: typing goes on in the same box.
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("345"));
        QCOMPARE(first->text(), QStringLiteral("12345"));
        QVERIFY(button("BtCheck")->isEnabled());
    }

    void statueEndingsAreOnShowDuringThePause()
    {
        addCharacters(3);
        tick(1);
        box("CbHitZou")->setChecked(true);
        auto* list = find<QTreeView>("LvList");
        // What the list shows at each paint: the first slot of the checked row, and whether
        // the window is disabled then.
        PaintProbe probe(list->viewport(), [&] {
            return cell(1, 1) + QLatin1Char('|') + cell(0, 1) +
                   (document->Generating() ? QStringLiteral("|running") : QStringLiteral("|idle"));
        });
        // The pause keeps the event loop running: a timer goes on firing meanwhile.
        int ticksShowingEndings = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (cell(1, 1).size() == 1 && document->Generating())
                ++ticksShowingEndings;
        });
        ticker.start();
        SetPauseScale(0.4);
        generate();
        ticker.stop();

        const QRegularExpression ending(QStringLiteral("^[0-9]\\|\\|running$"));
        int painted = 0;
        for (const QString& seen : probe.seen)
            painted += ending.match(seen).hasMatch() ? 1 : 0;
        QVERIFY2(painted > 0, qPrintable(probe.seen.join(QLatin1Char(' '))));
        QVERIFY2(ticksShowingEndings >= 3, qPrintable(QString::number(ticksShowingEndings)));
        QCOMPARE(cell(1, 1).size(), 5);
        QCOMPARE(cell(1, 1).back(), cell(1, 3).back());
    }
};

QTEST_MAIN(GenerateTest)
#include "GenerateTest.moc"
