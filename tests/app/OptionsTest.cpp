// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Program.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QToolButton>

namespace {

const QString kTitle = QStringLiteral("ご利用は計画的に！");
const QString kNo2Warning = QStringLiteral("このオカルトは非常に危険ゆえ自己責任でヨロシク('　Д')ｂ");
const QString kAim3Warning = QStringLiteral("このオプションはキャラが５０人以上居る時から生きてきます\n"
                                            "他オプションの一部が使えなくなりますんで注意してね♪('∇　')ｂ");
const QString kNoFastZeroWarning = QStringLiteral("公正な抽選だと１／１０で先頭０が来るから注意だぞ！('Д')");

// The boxes that checking CbAim3 greys, disables and unchecks.
const char* const kLockedByAim3[] = {"CbAim4", "CbNo3", "CbNo2", "CbNo3No", "CbOldPom"};

// Reads the caption colour from the box's own palette in the Active group, so a grey caption shows
// here only when the handler has set that palette, not merely because the box is disabled.
QColor CaptionColour(const QCheckBox* box)
{
    return box->palette().color(QPalette::Active, QPalette::WindowText);
}

QColor GrayText()
{
    // The application's disabled text colour; the check at the start of the interlock test needs
    // it to differ from the active one, or the grey and normal comparisons would prove nothing.
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}

QColor WindowText()
{
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

} // namespace

class OptionsTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    QCheckBox* box(const char* name)
    {
        // Object names are Latin-1; a missing box stops the whole run with qFatal, since every
        // later step would use a null pointer.
        auto* b = window->findChild<QCheckBox*>(QString::fromLatin1(name));
        if (!b)
            qFatal("no check box %s", name);
        return b;
    }
    void click(const char* name) { QTest::mouseClick(box(name), Qt::LeftButton); }
    QStringList texts() const
    {
        QStringList shown;
        // Only the texts, in the order shown; titles and error flags are checked apart against the
        // first message.
        for (const auto& m : platform->messages)
            shown.append(m.text);
        return shown;
    }
    // 1 when the row's name cell offers a check box (flag and state), 0 when it offers
    // neither, -1 when the two disagree.
    int rowCheckBox(int row) const
    {
        // Example: with CbHit5 checked, a newly added row's name cell has the checkable flag and a
        // valid Unchecked state, so the result is 1; with both hit options off, neither is there
        // and the result is 0.
        const QModelIndex name = model()->index(row, 0);
        const bool checkable = model()->flags(name) & Qt::ItemIsUserCheckable;
        const bool stated = name.data(Qt::CheckStateRole).isValid();
        return checkable != stated ? -1 : checkable ? 1 : 0;
    }

private slots:
    void initTestCase() { pykora::ApplyLook(); }

    void init()
    {
        // Pauses are scaled to zero before the fixture sets up and the window opens.
        SetPauseScale(0);
        setUp();
        openWindow();
    }

    void cleanup() { tearDown(); }

    void eachWarningIsShownOnlyTheFirstTime_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning");
        QTest::newRow("CbNo2") << QStringLiteral("CbNo2") << kNo2Warning;
        QTest::newRow("CbAim3") << QStringLiteral("CbAim3") << kAim3Warning;
        QTest::newRow("CbNoFastZero") << QStringLiteral("CbNoFastZero") << kNoFastZeroWarning;
    }

    void eachWarningIsShownOnlyTheFirstTime()
    {
        QFETCH(QString, name);
        QFETCH(QString, warning);
        const QByteArray n = name.toLatin1();
        click(n);
        QVERIFY(box(n)->isChecked());
        // The first check raises exactly one message, with the shared title and not as an error.
        QCOMPARE(texts(), QStringList{warning});
        QCOMPARE(platform->messages.first().title, kTitle);
        QVERIFY(!platform->messages.first().error);

        // Unchecking raises nothing, and the third click proves a warning is shown once only: the
        // list still holds the one text.
        click(n); // uncheck: no message
        QVERIFY(!box(n)->isChecked());
        click(n); // check again: no second warning
        QVERIFY(box(n)->isChecked());
        QCOMPARE(texts(), QStringList{warning});
    }

    void eachWarningHasItsOwnFlag()
    {
        // CbAim3 unchecks CbNo2 on its way; that must not use up CbNo2's warning.
        click("CbAim3");
        // The first round shows each of the three warnings once, in click order; after that, every
        // further check of any of them adds no message, so the count stays at 3.
        click("CbAim3");
        click("CbNo2");
        click("CbNoFastZero");
        QCOMPARE(texts(), (QStringList{kAim3Warning, kNo2Warning, kNoFastZeroWarning}));
        click("CbNoFastZero");
        click("CbNo2");
        click("CbNo2");
        click("CbAim3");
        click("CbAim3");
        click("CbNoFastZero");
        QCOMPARE(platform->messages.size(), 3);
    }

    void aWarningFollowsAChangeMadeByTheProgram()
    {
        // A state set from code runs the handler just as a click does.
        box("CbNo2")->setChecked(true);
        QCOMPARE(texts(), QStringList{kNo2Warning});
    }

    void aim3LocksFiveOptionsAndReleasesThemUnchecked()
    {
        // Each locked box is checked first, with a normal caption, so the later unchecking and
        // greying is plainly the work of CbAim3.
        QVERIFY(GrayText() != WindowText());
        for (const char* name : kLockedByAim3) {
            click(name);
            QVERIFY2(box(name)->isChecked(), name);
            QCOMPARE(CaptionColour(box(name)), WindowText());
        }
        // CbNo4Up lies outside the interlock and must keep its state; the cleared message is the
        // one raised by CbNo2 in the loop above.
        click("CbNo4Up");
        platform->messages.clear(); // the CbNo2 warning

        click("CbAim3");
        QCOMPARE(texts(), QStringList{kAim3Warning});
        for (const char* name : kLockedByAim3) {
            QVERIFY2(!box(name)->isChecked(), name);
            QVERIFY2(!box(name)->isEnabled(), name);
            QCOMPARE(CaptionColour(box(name)), GrayText());
        }
        // A disabled box takes no click.
        click("CbNo3");
        QVERIFY(!box("CbNo3")->isChecked());
        // Boxes outside the interlock keep their states.
        QVERIFY(box("CbNoDupe")->isChecked());
        QVERIFY(box("CbNo4Up")->isChecked());
        QVERIFY(box("CbNo4Up")->isEnabled());
        QCOMPARE(CaptionColour(box("CbNo4Up")), WindowText());

        // Unchecking CbAim3 enables the five boxes again with normal captions but leaves them
        // unchecked, and raises no message: the count stays at the one CbAim3 warning.
        click("CbAim3");
        for (const char* name : kLockedByAim3) {
            QVERIFY2(box(name)->isEnabled(), name);
            QVERIFY2(!box(name)->isChecked(), name);
            QCOMPARE(CaptionColour(box(name)), WindowText());
        }
        QCOMPARE(platform->messages.size(), 1);
    }

    void noFastZeroUnchecksAndLocksZeroRun()
    {
        click("CbNoZeroRen");
        QVERIFY(box("CbNoZeroRen")->isChecked());
        QVERIFY(box("CbNoZeroRen")->isEnabled());
        QVERIFY(platform->messages.isEmpty());

        click("CbNoFastZero");
        // CbNoFastZero both unchecks and disables CbNoZeroRen; unchecking CbNoFastZero enables it
        // again but does not check it.
        QVERIFY(!box("CbNoZeroRen")->isChecked());
        QVERIFY(!box("CbNoZeroRen")->isEnabled());
        // Only the option's own warning, nothing about the box it unchecked.
        QCOMPARE(texts(), QStringList{kNoFastZeroWarning});

        click("CbNoFastZero");
        QVERIFY(box("CbNoZeroRen")->isEnabled());
        QVERIFY(!box("CbNoZeroRen")->isChecked());

        // Clicking the zero-run box alone leaves it enabled and says nothing.
        click("CbNoZeroRen");
        click("CbNoZeroRen");
        QVERIFY(box("CbNoZeroRen")->isEnabled());
        QCOMPARE(platform->messages.size(), 1);
    }

    void rowCheckBoxesShowWhileEitherHitOptionIsChecked()
    {
        auto* add = window->findChild<QToolButton*>(QStringLiteral("BtNew"));
        // Two rows are added; with neither hit option checked, no row offers a check box.
        QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(rowCheckBox(0), 0);

        click("CbHit5");
        QCOMPARE(rowCheckBox(0), 1);
        QCOMPARE(rowCheckBox(1), 1);
        QCOMPARE(model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Only the name column takes a check box; column 1 never does.
        QVERIFY(!(model()->flags(model()->index(0, 1)) & Qt::ItemIsUserCheckable));

        click("CbHitZou");
        QCOMPARE(rowCheckBox(0), 1);
        // Either hit option is enough: turning off CbHit5 while CbHitZou is on keeps the boxes,
        // and turning off the last one removes them from both rows.
        click("CbHit5"); // CbHitZou stays checked
        QCOMPARE(rowCheckBox(0), 1);
        QCOMPARE(rowCheckBox(1), 1);
        click("CbHitZou");
        QCOMPARE(rowCheckBox(0), 0);
        QCOMPARE(rowCheckBox(1), 0);

        click("CbHitZou");
        QCOMPARE(rowCheckBox(1), 1);
        click("CbHitZou");
        QCOMPARE(rowCheckBox(1), 0);
        // None of the hit options raises a message.
        QVERIFY(platform->messages.isEmpty());
    }
};

// QTEST_MAIN builds the application and runs the slots; the moc include is needed because Q_OBJECT
// is declared in this source file.
QTEST_MAIN(OptionsTest)
#include "OptionsTest.moc"
