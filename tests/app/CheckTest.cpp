// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Program.h"
#include "RandomSource.h"
#include "TestSupport.h"
#include "platform/TextConversion.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <system_error>

using guitest::ReadAll;
using guitest::WriteAll;

namespace {

// The roster behind tests/data/hit_results.txt, checked against GoldenNumbers().
const QByteArray kGoldenRoster =
    "\x97\x45\x8e\xd2\t99999\t11117\t99999\t22678\t99999\t99999\t33337\t99999\t99999\t99999\r\n"
    "Bob\t\t \t1234\t123456\t99999\t99998\t00001\t5\t05\t2345\r\n"
    "\x95\x5c\xc3\xbd\xc4\t12345\t92345\t42345\t00005\t12340\t11105\t11150\t12345\t99999\t99999\r\n";

// Cell colours of the five ranks, first to fifth prize in order, as the legend test pairs them.
// kNearWhite is the background of a cell with no prize.
const QColor kRed(255, 0, 0);
const QColor kFuchsia(255, 0, 255);
const QColor kYellow(255, 255, 0);
const QColor kLime(0, 255, 0);
const QColor kAqua(0, 255, 255);
const QColor kNearWhite(254, 255, 255);

// Message shown when a prize check finds a winning-number box empty or malformed.
const QString kInputError = QStringLiteral("当選番号が空欄又は正しく入力されていない箇所があります");
// Message title of the greeting after a prize check; kPity is the title after a near-pin check.
const QString kHooray = QStringLiteral("【ヤッター。】");
const QString kPity = QStringLiteral("【残念です。】");
// Written with escapes for the characters that are easy to get wrong: the ideographic
// spaces, the degree signs and the half-width katakana.
const QString kFirstPrizeText = QString::fromUtf16(
    u"\uFF11\u7B49\u5F53\u9078\uFF1F\uFF01(;\u00B0\u3000\u30ED\u00B0) \u30AC\u30AF\u30AC\u30AF\n"
    u"\u3000\uFF90\uFF9D\uFF85\uFF86\uFF8A\uFF85\uFF72\uFF7C\uFF6E\uFF80\uFF9E\uFF96"
    u"(\u30BC\u30EB\u30C0\u98A8)");
// Differs from kFirstPrizeText only in its leading rank character.
const QString kSecondPrizeText = QString::fromUtf16(
    u"\uFF12\u7B49\u5F53\u9078\uFF1F\uFF01(;\u00B0\u3000\u30ED\u00B0) \u30AC\u30AF\u30AC\u30AF\n"
    u"\u3000\uFF90\uFF9D\uFF85\uFF86\uFF8A\uFF85\uFF72\uFF7C\uFF6E\uFF80\uFF9E\uFF96"
    u"(\u30BC\u30EB\u30C0\u98A8)");
// Greeting after a near-pin check whose best result is the 1st prize; kSecondNearText is the one
// for the 2nd prize.
const QString kFirstNearText = QString::fromUtf16(
    u"\u60DC\u3057\u3044\uFF01\uFF11\u7B49\u30CB\u30A2\u30D4\u30F3\u8CDE\uFF01\n"
    u"\u3067\u3082\u4F55\u3082\u8CB0\u3048\u307E\u305B\u3093\u3063(\u30CE\u2200`)");
const QString kSecondNearText = QString::fromUtf16(
    u"\u3082\u3046\u3061\u3087\u3044\uFF01\uFF12\u7B49\u30CB\u30A2\u30D4\u30F3\u8CDE\uFF01\n"
    u"\u3042\u3068\uFF11\u6B69\u5C4A\u304B\u306A\u304B\u3063\u305F\u306A\u30FB\u30FB\u30FB");

}  // namespace

class CheckTest : public QObject, private guitest::WindowFixture {
    Q_OBJECT

private:
    // Looks up the winning-number box by object name through the fixture.
    QLineEdit* box(const char* name) { return find<QLineEdit>(name); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // The answer must be queued before the click, because the dialog takes it when BtOpen opens
    // it. A failing QVERIFY here only leaves this helper, so the test goes on.
    void openRoster(const QByteArray& bytes)
    {
        const QString file = path("roster.txt");
        QVERIFY(WriteAll(file, bytes));
        AnswerFileDialog(file);
        click("BtOpen");
    }
    // The box is cleared first and then each character is sent as its own key press, so everything
    // passes through the box's key filter.
    void type(const char* name, const QString& text)
    {
        QLineEdit* edit = box(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // The five winning-number boxes, 1等 to 5等, typed key by key.
    void typeWinning(const QStringList& texts)
    {
        // The i-th text goes to the i-th box. Boxes beyond the given texts keep what they hold.
        static const char* const boxes[] = {"EdLuckyNum", "EdLuckyNum2", "EdLuckyNum3", "EdLuckyNum4", "EdLuckyNum5"};
        for (qsizetype i = 0; i < texts.size(); ++i)
            type(boxes[i], texts[i]);
    }
    // 12345 / 2345 / 345,678 / 05 / 0,7.
    void typeGoldenNumbers()
    {
        typeWinning({QStringLiteral("12345"), QStringLiteral("2345"), QStringLiteral("345,678"),
                     QStringLiteral("05"), QStringLiteral("0,7")});
    }
    bool checksEnabled()
    {
        // The two check buttons must follow one rule. A mismatch aborts the whole test run, not
        // just the current test.
        const bool check = button("BtCheck")->isEnabled();
        if (check != button("BtNearCheck")->isEnabled())
            qFatal("BtCheck and BtNearCheck disagree");
        return check;
    }
    void sendText(QLineEdit* edit, const QString& text)
    {
        // A key event carrying only text and no known key code, as a keyboard layout may send for
        // a character with no key of its own.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
    }
    void commitByInputMethod(QLineEdit* edit, const QString& text)
    {
        // A commit string arrives all at once, as an input method delivers it, rather than key by
        // key.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(edit, &event);
    }

private slots:
    // The look is applied once; each test then gets a fresh fixture and an open main window.
    void initTestCase() { pykora::ApplyLook(); }

    void init()
    {
        setUp();
        openWindow();
    }

    void cleanup() { tearDown(); }

    void typedKeysOutsideTheFilterAreDropped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // The 1st box keeps only digits, and the lower boxes keep digits and commas. Blanks and
        // any other keys are dropped, but the form is not judged while typing: a leading, trailing
        // or doubled comma stays.
        QTest::newRow("1st prize") << "EdLuckyNum" << "1a2 3,4-5" << "12345";
        QTest::newRow("1st prize, letters only") << "EdLuckyNum" << "abc .+" << "";
        QTest::newRow("2nd prize") << "EdLuckyNum2" << "12a3 4,56+7" << "1234,567";
        QTest::newRow("3rd prize") << "EdLuckyNum3" << ",123;456," << ",123456,";
        QTest::newRow("4th prize") << "EdLuckyNum4" << "0.5,x07" << "05,07";
        QTest::newRow("5th prize") << "EdLuckyNum5" << "1,,2 " << "1,,2";
    }

    void typedKeysOutsideTheFilterAreDropped()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // The object name comes from the data as a string and is turned into the C string the
        // helpers take.
        type(name.toLatin1().constData(), typed);
        QCOMPARE(box(name.toLatin1().constData())->text(), kept);
    }

    void fullWidthKeysAndInputMethodTextKeepOnlyWhatAKeyCouldType()
    {
        QLineEdit* first = box("EdLuckyNum");
        QLineEdit* second = box("EdLuckyNum2");
        type("EdLuckyNum", QStringLiteral("12"));
        type("EdLuckyNum2", QStringLiteral("12"));
        // Neither full-width digits, commas or spaces nor kana typed as keys get in; both boxes
        // still read "12" afterwards.
        for (const QString& wide : {QStringLiteral("１"), QStringLiteral("，"), QStringLiteral("　"),
                                    QStringLiteral("ｱ"), QStringLiteral("あ")}) {
            sendText(first, wide);
            sendText(second, wide);
        }
        QCOMPARE(first->text(), QStringLiteral("12"));
        QCOMPARE(second->text(), QStringLiteral("12"));

        commitByInputMethod(first, QStringLiteral("３4，"));
        commitByInputMethod(second, QStringLiteral("7，8,9　"));
        QCOMPARE(first->text(), QStringLiteral("124"));
        QCOMPARE(second->text(), QStringLiteral("1278,9"));
        // "124" is three characters short of five, so both check buttons stay disabled.
        QVERIFY(!checksEnabled());
    }

    // Pasted text is read as the digits it holds: full-width digits are digits, blanks
    // around the number go, and the 1st box keeps five characters; the enabling rule judges
    // the rest. Ctrl+V, Shift+Insert and the box's own paste all read alike.
    void pastedTextIsReadAsTheDigitsItHolds_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("usable");
        QTest::newRow("digits") << "54321" << "54321" << true;
        // Example: seven digits are cut to the first five. "-0009" and "1 2 3" are shown as pasted
        // but leave the checks disabled.
        QTest::newRow("too long") << "1234567" << "12345" << true;
        QTest::newRow("letter") << "12a45" << "12a45" << false;
        QTest::newRow("reads as -9") << "-0009" << "-0009" << false;
        QTest::newRow("blanks inside") << "1 2 3" << "1 2 3" << false;
        QTest::newRow("blank before") << " 12345" << "12345" << true;
        QTest::newRow("blank after") << "12345 " << "12345" << true;
        QTest::newRow("tab and blanks") << "\t 12345  " << "12345" << true;
        QTest::newRow("full-width digits") << QStringLiteral("１２３４５") << "12345" << true;
        QTest::newRow("full-width digit among") << QStringLiteral("５4321") << "54321" << true;
        QTest::newRow("ideographic spaces around")
            << QStringLiteral("\u3000０９０９０\u3000") << "09090" << true;
        QTest::newRow("full-width, too long") << QStringLiteral("１２３４５６") << "12345" << true;
        QTest::newRow("four after the blank") << " 1234" << "1234" << false;
        // A full-width letter is not turned into ASCII, even though the full-width digits around
        // it are.
        QTest::newRow("full-width letter") << QStringLiteral("１２ａ４５") << QStringLiteral("12ａ45") << false;
    }

    void pastedTextIsReadAsTheDigitsItHolds()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(bool, usable);
        QLineEdit* first = box("EdLuckyNum");
        // Each paste route starts from an empty box and a fresh clipboard. A failing comparison
        // here leaves only the lambda.
        const auto paste = [&](const std::function<void()>& how) {
            first->clear();
            QGuiApplication::clipboard()->setText(pasted);
            first->setFocus();
            how();
            QCOMPARE(first->text(), shown);
            QCOMPARE(checksEnabled(), usable);
        };
        paste([&] { QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier); });
        paste([&] { QTest::keyClick(first, Qt::Key_Insert, Qt::ShiftModifier); });
        paste([&] { first->paste(); });
        // Over a selection, the pasted text takes its place.
        first->setText(QStringLiteral("99999"));
        first->selectAll();
        QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(first->text(), shown);
    }

    // A full box takes no further typed digit, wherever the cursor is, as before.
    void aFullFirstBoxTakesNoTypedDigit()
    {
        QLineEdit* first = box("EdLuckyNum");
        // Typing stops at five characters: the 6 and 7 are dropped.
        type("EdLuckyNum", QStringLiteral("1234567"));
        QCOMPARE(first->text(), QStringLiteral("12345"));
        first->setCursorPosition(2);
        QTest::keyClick(first, '9');
        QCOMPARE(first->text(), QStringLiteral("12345"));
        // With a selection the digit replaces it.
        first->setSelection(1, 2);
        QTest::keyClick(first, '9');
        QCOMPARE(first->text(), QStringLiteral("1945"));
    }

    // In the lower boxes blanks of pasted text separate numbers like commas.
    // Full-width digits, commas and spaces are shown and read as their ASCII forms.
    void pastedBlanksSeparateLikeCommas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        QTest::newRow("2nd blank") << "EdLuckyNum2" << "2345 9999" << "2345 9999" << true;
        QTest::newRow("2nd comma and blank") << "EdLuckyNum2" << "2345, 9999" << "2345, 9999" << true;
        QTest::newRow("3rd tab and blanks") << "EdLuckyNum3" << " 345\t678 " << " 345\t678 " << true;
        QTest::newRow("5th blanks") << "EdLuckyNum5" << "0  7" << "0  7" << true;
        QTest::newRow("2nd full-width") << "EdLuckyNum2" << QStringLiteral("２３４５，９９９９") << "2345,9999"
                                        << true;
        QTest::newRow("3rd ideographic space")
            << "EdLuckyNum3" << QStringLiteral("３４５\u3000６７８") << "345 678" << true;
        QTest::newRow("2nd run together") << "EdLuckyNum2" << "23459999" << "23459999" << false;
        QTest::newRow("3rd wrong length") << "EdLuckyNum3" << "345 67" << "345 67" << false;
        QTest::newRow("4th full-width, wrong length")
            << "EdLuckyNum4" << QStringLiteral("０５，７") << "05,7" << false;
    }

    void pastedBlanksSeparateLikeCommas()
    {
        QFETCH(QString, name);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(bool, valid);
        // The golden numbers are checked first, with the 2nd box in comma form, to record the
        // outcome the blank forms must match.
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        // The comma forms of the same numbers, for comparison.
        type("EdLuckyNum2", QStringLiteral("2345,9999"));
        click("BtCheck");
        const QString commaStatus = statusText();
        QVERIFY(!commaStatus.isEmpty());
        // Collects the texts of all messages shown so far and empties the list, so each call sees
        // only the new ones.
        auto texts = [this] {
            QStringList all;
            for (const auto& message : platform->messages)
                all.append(message.text);
            platform->messages.clear();
            return all;
        };
        const QStringList commaMessages = texts();
        // The comma form must pass, or the comparison below would prove nothing.
        QVERIFY(!commaMessages.contains(kInputError));

        QLineEdit* edit = box(name.toLatin1().constData());
        edit->clear();
        QGuiApplication::clipboard()->setText(pasted);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), shown);
        // The status line is emptied before the second check, so an equal status shows it was
        // written again.
        document->SetStatusText(QString());
        click("BtCheck");
        // A valid paste must give exactly the messages and status of the comma form; an invalid
        // one only the input error.
        if (valid) {
            QCOMPARE(texts(), commaMessages);
            QCOMPARE(statusText(), commaStatus);
        } else {
            QCOMPARE(texts(), QStringList{kInputError});
        }
    }

    // The message keeps its words; the box at fault takes the focus with its text selected,
    // so the player sees which it is. A click and the key alike.
    void anErrorNamesTheBox_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("faulty");
        // Each list holds the five box texts in order, separated by '|'. Example:
        // "12345||345|05|0" leaves the 2nd box empty.
        const QStringList empty2 = QString::fromLatin1("12345||345|05|0").split(QLatin1Char('|'));
        const QStringList short3 = QString::fromLatin1("12345|2345|34|05|0").split(QLatin1Char('|'));
        // Both the 4th ("5") and the 5th ("00") are wrong; the earlier box is the one named.
        const QStringList short4 = QString::fromLatin1("12345|2345|345|5|00").split(QLatin1Char('|'));
        const QStringList long5 = QString::fromLatin1("12345|2345|345|05|0,12").split(QLatin1Char('|'));
        const QStringList short2 = QString::fromLatin1("12345|234|34|05|0").split(QLatin1Char('|'));
        QTest::newRow("2nd empty") << empty2 << "BtCheck" << false << "EdLuckyNum2";
        QTest::newRow("3rd short") << short3 << "BtCheck" << false << "EdLuckyNum3";
        QTest::newRow("3rd short, Ctrl+Enter") << short3 << "BtCheck" << true << "EdLuckyNum3";
        QTest::newRow("4th and 5th wrong: the 4th") << short4 << "BtCheck" << false << "EdLuckyNum4";
        QTest::newRow("5th with a long number") << long5 << "BtCheck" << false << "EdLuckyNum5";
        QTest::newRow("2nd and 3rd wrong: the 2nd") << short2 << "BtCheck" << false << "EdLuckyNum2";
        QTest::newRow("near pin, 2nd short") << short2 << "BtNearCheck" << false << "EdLuckyNum2";
        QTest::newRow("near pin, 2nd short, Ctrl+Shift+Enter") << short2 << "BtNearCheck" << true << "EdLuckyNum2";
    }

    void anErrorNamesTheBox()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, which);
        QFETCH(bool, byKey);
        QFETCH(QString, faulty);
        openRoster(kGoldenRoster);
        typeWinning(boxes);
        // The focus starts elsewhere: in the 1st box, at its end.
        box("EdLuckyNum")->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        if (byKey) {
            // Ctrl+Return runs the prize check and Ctrl+Shift+Return the near-pin check, sent from
            // the 1st box so the focus must move.
            const Qt::KeyboardModifiers modifiers =
                which == QStringLiteral("BtCheck") ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier;
            QTest::keyClick(box("EdLuckyNum"), Qt::Key_Return, modifiers);
        } else {
            click(which.toLatin1().constData());
        }
        QCOMPARE(platform->messages.size(), 1);
        // Only the prize check's text is compared here, because the near-pin check's message
        // carries an extra suffix.
        if (which == QStringLiteral("BtCheck"))
            QCOMPARE(platform->messages.front().text, kInputError);
        QLineEdit* at = box(faulty.toLatin1().constData());
        QCOMPARE(window->focusWidget(), at);
        QCOMPARE(at->selectedText(), at->text());
        // The box's index is 0 for EdLuckyNum, otherwise its last digit minus one. Example:
        // EdLuckyNum3 gives index 2.
        QCOMPARE(at->text(), boxes.at(faulty == QStringLiteral("EdLuckyNum") ? 0 : faulty.right(1).toInt() - 1));
        // Nothing was checked.
        QVERIFY(!button("BtSaveHit")->isEnabled());
    }

    void editingKeysAndSelectionStillWork()
    {
        QLineEdit* first = box("EdLuckyNum");
        first->setFocus();
        type("EdLuckyNum", QStringLiteral("12345"));
        // Ctrl+A selects the whole text.
        QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(first->hasSelectedText());
        // A dropped key leaves the selection alone instead of replacing it.
        QTest::keyClick(first, 'x');
        QTest::keyClick(first, Qt::Key_Space);
        QCOMPARE(first->text(), QStringLiteral("12345"));
        QCOMPARE(first->selectedText(), QStringLiteral("12345"));

        // Home and Delete remove the '1'. Right then moves past the '2', where '0' is accepted
        // because the box holds only four characters.
        QTest::keyClick(first, Qt::Key_Home);
        QTest::keyClick(first, Qt::Key_Delete);
        QCOMPARE(first->text(), QStringLiteral("2345"));
        QTest::keyClick(first, Qt::Key_Right);
        QTest::keyClick(first, '0');
        QCOMPARE(first->text(), QStringLiteral("20345"));
        // End and Backspace remove the last digit, giving "2034".
        QTest::keyClick(first, Qt::Key_End);
        QTest::keyClick(first, Qt::Key_Backspace);
        QCOMPARE(first->text(), QStringLiteral("2034"));
    }

    void checkButtonsFollowTheFirstBox()
    {
        QVERIFY(!checksEnabled());
        // Four digits leave both buttons off; a fifth turns them on, and removing it turns them
        // off again.
        type("EdLuckyNum", QStringLiteral("1234"));
        QVERIFY(!checksEnabled());
        QTest::keyClick(box("EdLuckyNum"), '5');
        QVERIFY(checksEnabled());
        QTest::keyClick(box("EdLuckyNum"), Qt::Key_Backspace);
        QVERIFY(!checksEnabled());
        // Zeros count as digits, so "00000" enables the checks.
        type("EdLuckyNum", QStringLiteral("00000"));
        QVERIFY(checksEnabled());
        // The lower boxes play no part.
        type("EdLuckyNum2", QStringLiteral(",,"));
        QVERIFY(checksEnabled());
        // Set by the program, the text follows the same rule.
        box("EdLuckyNum")->setText(QStringLiteral("9999"));
        QVERIFY(!checksEnabled());
    }

    void checkColoursCountsAndGreetsOnce()
    {
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        QVERIFY(checksEnabled());
        QVERIFY(!button("BtSaveHit")->isEnabled());
        click("BtCheck");

        // The counts on the status line are those the golden roster gives for the golden numbers.
        QCOMPARE(statusText(),
                 QStringLiteral("１等：2 本、２等：2 本、３等：1 本、４等：2 本、５等：4 本 当選しました。"));
        // A 1st and a 2nd prize: only the 1st is greeted.
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().title, kHooray);
        QCOMPARE(platform->messages.first().text, kFirstPrizeText);
        QVERIFY(!platform->messages.first().error);
        QVERIFY(button("BtSaveHit")->isEnabled());

        // Index 0 is the name column and indices 1 to 10 are the ten numbers. The middle row wins
        // nothing, so all its cells stay near-white.
        const QList<QColor> row0{kNearWhite, kNearWhite, kAqua, kNearWhite, kYellow, kNearWhite,
                                 kNearWhite, kAqua, kNearWhite, kNearWhite, kNearWhite};
        const QList<QColor> row2{kNearWhite, kRed, kFuchsia, kFuchsia, kLime, kAqua,
                                 kLime, kAqua, kRed, kNearWhite, kNearWhite};
        for (int c = 0; c <= 10; ++c) {
            QCOMPARE(colour(0, c), row0[c]);
            QCOMPARE(colour(1, c), kNearWhite);
            QCOMPARE(colour(2, c), row2[c]);
        }
    }

    // The hit-result button stands for the last check that ran, wherever it was run from;
    // while its colours show a check of the numbers as they are: whatever takes the colours
    // away takes the button and the status line's counts with them.
    void saveHitFollowsTheLastCheck_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("a roster opened") << "open" << false;
        QTest::newRow("a missing file opened") << "open missing" << false;
        QTest::newRow("a roster dropped") << "drop" << false;
        QTest::newRow("numbers generated") << "generate" << false;
        QTest::newRow("numbers generated, then undone") << "generate undo" << false;
        QTest::newRow("a character added, then undone") << "add undo" << false;
        QTest::newRow("a character renamed") << "rename" << true;
        QTest::newRow("a refused check") << "refused" << false;
        QTest::newRow("a near-pin check") << "near" << false;
        QTest::newRow("a near-pin check, then the document's own check") << "near document" << true;
    }

    void saveHitFollowsTheLastCheck()
    {
        QFETCH(QString, then);
        QFETCH(bool, enabled);
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        click("BtCheck");
        QVERIFY(button("BtSaveHit")->isEnabled());

        // Each branch does one thing after a successful check; the table then says whether the hit
        // result may still be saved.
        if (then == QStringLiteral("open")) {
            openRoster(kGoldenRoster);
        } else if (then == QStringLiteral("open missing")) {
            AnswerFileDialog(path("missing.txt"));
            click("BtOpen");
        } else if (then == QStringLiteral("drop")) {
            // A file dropped on the window is opened like one chosen in the dialog.
            window->WMDropFiles({path("roster.txt")});
        } else if (then.startsWith(QStringLiteral("generate"))) {
            // SetPauseScale(0) is called before BtMakeNo is clicked.
            SetPauseScale(0);
            click("BtMakeNo");
            if (then.endsWith(QStringLiteral("undo")))
                QVERIFY(document->Undo());
        } else if (then == QStringLiteral("add undo")) {
            click("BtNew");
            QVERIFY(document->Undo());
        } else if (then == QStringLiteral("rename")) {
            // A rename through the model keeps the numbers, so the check still stands.
            QVERIFY(model()->setData(model()->index(0, 0), QStringLiteral("Renamed"), Qt::EditRole));
        } else if (then == QStringLiteral("refused")) {
            type("EdLuckyNum5", QString());
            click("BtCheck");
        } else if (then.startsWith(QStringLiteral("near"))) {
            click("BtNearCheck");
            QVERIFY(!button("BtSaveHit")->isEnabled());
            if (then.endsWith(QStringLiteral("document")))
                document->CheckPrizes({"12345"});
        }
        QCOMPARE(button("BtSaveHit")->isEnabled(), enabled);
        // The button and the document must agree on whether a hit result can be saved.
        QCOMPARE(document->CanSaveHitResults(), enabled);
        // The counts stand on the status line beside the colours alone (a near-pin check's
        // colours and counts are no hit-result).
        QCOMPARE(statusText().endsWith(QStringLiteral("本 当選しました。")), enabled);
        // For the bare near-pin case the HitDim count is not compared with the button state.
        if (then != QStringLiteral("near"))
            QCOMPARE(document->HitDim().Count() > 0, enabled);
    }

    // The way: after a check a lower prize becomes 「7、8」 (pasted, as the key filter
    // takes no 、) and チェック！ is pressed. The error shows, and the colours, the counts and
    // 当選結果保存 all go: no hit-result file stands for numbers that were not checked.
    void aCheckThatCannotRunTakesTheColoursCountsAndHitSaveAway()
    {
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        QLineEdit* fourth = box("EdLuckyNum4");
        fourth->setFocus();
        // Ctrl+Return from the 4th box runs the prize check without touching the mouse.
        QTest::keyClick(fourth, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(statusText().endsWith(QStringLiteral("本 当選しました。")));
        QCOMPARE(colour(2, 1), kRed);
        QVERIFY(button("BtSaveHit")->isEnabled());
        platform->messages.clear();

        // The text is pasted over the 4th box's selection, since 、 cannot be typed into it.
        QGuiApplication::clipboard()->setText(QStringLiteral("7、8"));
        QTest::keyClick(fourth, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(fourth, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(fourth->text(), QStringLiteral("7、8"));
        QTest::keyClick(fourth, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().text, kInputError);
        QCOMPARE(statusText(), QString());
        QCOMPARE(find<QLabel>("StatusPanel1")->text(), QString());
        for (int c = 0; c <= 10; ++c)
            QCOMPARE(colour(2, c), kNearWhite);
        QVERIFY(!button("BtSaveHit")->isEnabled());
        // Its key does nothing either.
        platform->fileDialogs.clear();
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(platform->fileDialogs.isEmpty());

        // A check that runs brings all three back.
        QTest::keyClick(fourth, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(fourth, QStringLiteral("05"));
        QTest::keyClick(fourth, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(statusText().endsWith(QStringLiteral("本 当選しました。")));
        QCOMPARE(colour(2, 1), kRed);
        QVERIFY(button("BtSaveHit")->isEnabled());
    }

    // The legend beside the check button and the list's cells show each rank in one colour,
    // under a dark palette too, with text that reads on it.
    void legendShowsTheListsColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void legendShowsTheListsColours()
    {
        QFETCH(bool, dark);
        const QPalette light = QApplication::palette();
        // The guard puts the light palette back even when a comparison fails and returns early.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
        if (dark)
            QApplication::setPalette(guitest::DarkPalette());
        // Orb01 wins the 1st prize, Orb02 the 2nd, and so on.
        openRoster("a\t12345\t92345\t99345\t99945\t99995\r\n");
        typeWinning({QStringLiteral("12345"), QStringLiteral("2345"), QStringLiteral("345"),
                     QStringLiteral("45"), QStringLiteral("5")});
        click("BtCheck");

        const QList<QColor> expected{kRed, kFuchsia, kYellow, kLime, kAqua};
        for (int rank = 1; rank <= 5; ++rank) {
            QCOMPARE(colour(0, rank), expected[rank - 1]);
            // The legend panels are named Pnl1 to Pnl5, one for each rank.
            auto* panel = find<QLabel>(QByteArray("Pnl").append(QByteArray::number(rank)).constData());
            // Left of the centred caption the panel shows its face.
            const QImage image = panel->grab().toImage();
            // The pixel 4 px in from the left edge, at half height, lies left of the centred
            // caption and shows the panel's colour.
            QCOMPARE(QColor(image.pixel(4, image.height() / 2)), expected[rank - 1]);
            // The caption's darkest pixels are the text: it reads on the face.
            int darkest = 255;
            // A 3 px border is left out; qGray runs from 0 to 255, and a darkest pixel below 80
            // counts as readable text.
            for (int y = 3; y < image.height() - 3; ++y)
                for (int x = 3; x < image.width() - 3; ++x)
                    darkest = std::min(darkest, qGray(image.pixel(x, y)));
            QVERIFY2(darkest < 80, qPrintable(QStringLiteral("%1: %2").arg(rank).arg(darkest)));
        }
    }

    void greetingDependsOnTheBestPrize_data()
    {
        QTest::addColumn<QByteArray>("roster");
        QTest::addColumn<QString>("greeting");
        // Row a wins a 2nd and a 5th prize and row b a 2nd prize, so the greeting is the 2nd
        // prize's. Rows winning only 3rd to 5th prizes, or nothing, get no greeting.
        QTest::newRow("2nd prize") << QByteArray("a\t92345\t99995\r\nb\t82345\r\n") << kSecondPrizeText;
        QTest::newRow("3rd to 5th") << QByteArray("a\t99345\t99945\t99995\r\n") << QString();
        QTest::newRow("nothing") << QByteArray("a\t99999\r\n") << QString();
    }

    void greetingDependsOnTheBestPrize()
    {
        QFETCH(QByteArray, roster);
        QFETCH(QString, greeting);
        openRoster(roster);
        typeWinning({QStringLiteral("12345"), QStringLiteral("2345"), QStringLiteral("345"),
                     QStringLiteral("45"), QStringLiteral("5")});
        click("BtCheck");
        if (greeting.isEmpty()) {
            QVERIFY(platform->messages.isEmpty());
        } else {
            QCOMPARE(platform->messages.size(), 1);
            QCOMPARE(platform->messages.first().title, kHooray);
            QCOMPARE(platform->messages.first().text, greeting);
        }
        // A check that runs makes the hit result savable, even with no prize.
        QVERIFY(button("BtSaveHit")->isEnabled());
    }

    void invalidLowerBoxShowsTheErrorAndTakesTheCheckAway_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // Each row breaks one lower box: empty, too short, a leading comma, a doubled comma, or a
        // number too long.
        QTest::newRow("empty 5th") << "EdLuckyNum5" << "";
        QTest::newRow("short 2nd") << "EdLuckyNum2" << "234";
        QTest::newRow("leading comma 4th") << "EdLuckyNum4" << ",05";
        QTest::newRow("double comma 3rd") << "EdLuckyNum3" << "345,,678";
        QTest::newRow("long 5th") << "EdLuckyNum5" << "0,77";
    }

    void invalidLowerBoxShowsTheErrorAndTakesTheCheckAway()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        click("BtCheck");
        const QString status = statusText();
        QCOMPARE(colour(2, 1), kRed);
        platform->messages.clear();

        type(name.toLatin1().constData(), text);
        click("BtCheck");
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().text, kInputError);
        QCOMPARE(platform->messages.first().title, QStringLiteral("エラー"));
        // A refused check leaves no hit entries in the document.
        QCOMPARE(document->HitDim().Count(), 0);
        // The counts went with the colours, and the hit-result file with them.
        QVERIFY(!status.isEmpty());
        QCOMPARE(statusText(), QString());
        QVERIFY(!button("BtSaveHit")->isEnabled());
        for (int c = 0; c <= 10; ++c)
            QCOMPARE(colour(2, c), kNearWhite);
    }

    void emptyRosterCountsZeros()
    {
        // No roster is opened: the check still runs on the empty table and reports all zero counts
        // without a greeting.
        typeGoldenNumbers();
        click("BtCheck");
        QCOMPARE(statusText(),
                 QStringLiteral("１等：0 本、２等：0 本、３等：0 本、４等：0 本、５等：0 本 当選しました。"));
        QVERIFY(platform->messages.isEmpty());
        QVERIFY(button("BtSaveHit")->isEnabled());
        QCOMPARE(document->HitDim().Count(), 0);
    }

    void nearPinCheckMarksColoursAndDisablesSaving()
    {
        openRoster("a\t12395\t16780\t67890\t12345\t16789\t99999\t1239\t\t02345\t11112\r\n");
        // The lower boxes hold values of the wrong length, so the prize check below is refused
        // with one message.
        typeWinning({QStringLiteral("12345"), QStringLiteral("6789"), QStringLiteral("1"),
                     QStringLiteral("1"), QStringLiteral("1")});
        // The prize check refuses the lower boxes; the near-pin check does not read them.
        click("BtCheck");
        QCOMPARE(platform->messages.size(), 1);
        // With lengths 3, 2 and 1 the prize check runs and makes the hit result savable; the 3rd
        // box is then emptied again.
        type("EdLuckyNum3", QStringLiteral("000"));
        type("EdLuckyNum4", QStringLiteral("00"));
        type("EdLuckyNum5", QStringLiteral("0"));
        click("BtCheck");
        QVERIFY(button("BtSaveHit")->isEnabled());
        type("EdLuckyNum3", QString());
        platform->messages.clear();

        click("BtNearCheck");
        QCOMPARE(statusText(), QStringLiteral("１等：2 本、２等：2 本 ニアピンしました。"));
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().title, kPity);
        QCOMPARE(platform->messages.first().text, kFirstNearText);
        QVERIFY(!button("BtSaveHit")->isEnabled());
        // The near-pin check marks columns 1 and 9 in the 1st-prize colour and columns 2 and 3 in
        // the 2nd-prize colour. The exact matches in columns 4 and 5 are not marked.
        const QList<QColor> row{kNearWhite, kRed, kFuchsia, kFuchsia, kNearWhite, kNearWhite,
                                kNearWhite, kNearWhite, kNearWhite, kRed, kNearWhite};
        for (int c = 0; c <= 10; ++c)
            QCOMPARE(colour(0, c), row[c]);

        // Every number of the 2nd-prize box counts.
        platform->messages.clear();
        // The trailing comma is accepted here, and 1111 adds column 10, the third 2nd-prize near
        // pin.
        type("EdLuckyNum2", QStringLiteral("6789,1111,"));
        click("BtNearCheck");
        QCOMPARE(statusText(), QStringLiteral("１等：2 本、２等：3 本 ニアピンしました。"));
        QCOMPARE(colour(0, 10), kFuchsia);
    }

    void nearPinOfTheSecondPrizeOnly()
    {
        // Only the 1st and 2nd boxes are filled; the empty lower boxes do not stop the near-pin
        // check.
        openRoster("a\t16780\t99999\r\n");
        type("EdLuckyNum", QStringLiteral("12345"));
        type("EdLuckyNum2", QStringLiteral("6789"));
        click("BtNearCheck");
        QCOMPARE(statusText(), QStringLiteral("１等：0 本、２等：1 本 ニアピンしました。"));
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().title, kPity);
        QCOMPARE(platform->messages.first().text, kSecondNearText);
    }

    void nearPinCheckRefusesABadSecondPrizeBox()
    {
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        click("BtCheck");
        const QString status = statusText();
        platform->messages.clear();

        // Three digits are too few for the 2nd box, so the near-pin check refuses it with its own
        // suffixed message.
        type("EdLuckyNum2", QStringLiteral("678"));
        click("BtNearCheck");
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().text, kInputError + QStringLiteral("（ニアピンチェック）"));
        QCOMPARE(platform->messages.first().title, QStringLiteral("エラー"));
        QCOMPARE(document->HitDim().Count(), 0);
        // A refused check takes the colours away, and their counts and the save button with them.
        QVERIFY(!status.isEmpty());
        QCOMPARE(statusText(), QString());
        QVERIFY(!button("BtSaveHit")->isEnabled());
    }

    void randomNumbersAreDrawnInOrderAndChecked()
    {
        // The roster's only number is the one seed 0 draws first, so the draw wins a 1st prize.
        // Boxes 2 and 5 hold text the draw must replace.
        openRoster("a\t68064\t11111\r\n");
        type("EdLuckyNum2", QStringLiteral("1111,2222"));
        type("EdLuckyNum5", QStringLiteral("1,2,3"));
        // The 1st box is still empty, so the checks start disabled.
        QVERIFY(!checksEnabled());

        document->Random().Seed(0);
        click("BtLuckyNum5");

        QCOMPARE(box("EdLuckyNum")->text(), QStringLiteral("68064"));
        QCOMPARE(box("EdLuckyNum2")->text(), QStringLiteral("8261"));
        // The rest continue the same sequence, box by box.
        pykora::RandomSource reference(0);
        reference.RandomDigits(9);
        QCOMPARE(box("EdLuckyNum3")->text(), QString::fromStdString(reference.RandomDigits(3)));
        QCOMPARE(box("EdLuckyNum4")->text(), QString::fromStdString(reference.RandomDigits(2)));
        QCOMPARE(box("EdLuckyNum5")->text(), QString::fromStdString(reference.RandomDigits(1)));
        QCOMPARE(box("EdLuckyNum3")->text().size(), 3);

        // After drawing, the check runs by itself: the save button, the colour, the counts and the
        // greeting all follow.
        QVERIFY(checksEnabled());
        QVERIFY(button("BtSaveHit")->isEnabled());
        QCOMPARE(colour(0, 1), kRed);
        QVERIFY(statusText().startsWith(QStringLiteral("１等：1 本、")));
        QCOMPARE(platform->messages.size(), 1);
        QCOMPARE(platform->messages.first().text, kFirstPrizeText);
    }

    void savedHitResultsMatchTheGoldenFile()
    {
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        click("BtCheck");

        const QString file = path("hits out.txt");
        AnswerFileDialog(file);
        click("BtSaveHit");
        // The save dialog is offered a default file name.
        QCOMPARE(platform->fileDialogs.last().fileName, QStringLiteral("当選結果.TXT"));
        // The file written must match the golden file byte for byte.
        QCOMPARE(ReadAll(file), ReadAll(QStringLiteral(PYKORA_TEST_DATA "/hit_results.txt")));

        // The save dialog is one: the roster save offers the path just chosen.
        AnswerFileDialog(std::nullopt);
        click("BtSave");
        QCOMPARE(platform->fileDialogs.last().fileName, file);
    }

    void cancelledHitSaveWritesNothing()
    {
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        click("BtCheck");
        AnswerFileDialog(std::nullopt);
        click("BtSaveHit");
        // A cancelled save leaves the directory holding only the roster.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("roster.txt")});
        // The name set for the hit result stays offered.
        AnswerFileDialog(std::nullopt);
        click("BtSave");
        QCOMPARE(platform->fileDialogs.last().fileName, QStringLiteral("当選結果.TXT"));
    }

    // A hit-result file of names alone, with every prize empty, stood for numbers that were
    // not checked: once the table is emptied there is no file to write.
    void hitSaveIsGoneOnceTheTableIsEmptied()
    {
        openRoster("a\t12345\r\n");
        typeGoldenNumbers();
        click("BtCheck");
        QCOMPARE(colour(0, 1), kRed);
        // After Ctrl+N the table has two rows and the row's colours are gone.
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(rows(), 2);
        QCOMPARE(colour(0, 1), kNearWhite);
        QVERIFY(!button("BtSaveHit")->isEnabled());
        QCOMPARE(statusText(), QString());
        platform->fileDialogs.clear();
        AnswerFileDialog(path("names.txt"));
        // The shortcut opens no dialog, even with an answer queued, and no file is written.
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(platform->fileDialogs.isEmpty());
        QVERIFY(!QFileInfo::exists(path("names.txt")));
    }

    // The hit table must never take the place of the roster's numbers, whatever the path
    // that names the roster's file.
    void hitSaveRefusesTheRostersOwnFile_data()
    {
        QTest::addColumn<QString>("how");    // how the roster came: opened, dropped, saved, ...
        QTest::addColumn<QString>("target"); // how the chosen path names the file
        QTest::addColumn<bool>("refused");
        QTest::newRow("opened, same path") << "open" << "same" << true;
        QTest::newRow("opened, dotted path") << "open" << "dotted" << true;
        QTest::newRow("opened, symbolic link") << "open" << "symlink" << true;
        QTest::newRow("opened, hard link") << "open" << "hardlink" << true;
        QTest::newRow("dropped, same path") << "drop" << "same" << true;
        QTest::newRow("saved, same path") << "save" << "same" << true;
        QTest::newRow("saved, then undone and redone") << "save undo redo" << "same" << true;
        QTest::newRow("opened, then another opened") << "open other" << "same" << true;
        QTest::newRow("opened, another file") << "open" << "other" << false;
    }

    void hitSaveRefusesTheRostersOwnFile()
    {
        QFETCH(QString, how);
        QFETCH(QString, target);
        QFETCH(bool, refused);
        QString roster = path("roster.txt");
        QVERIFY(WriteAll(roster, kGoldenRoster));
        // The roster reaches the window either by drop or through the open dialog.
        if (how.startsWith(QStringLiteral("drop"))) {
            window->WMDropFiles({roster});
        } else {
            AnswerFileDialog(roster);
            click("BtOpen");
        }
        if (how.startsWith(QStringLiteral("save"))) {
            // After a save the roster's file is saved.txt, and that is the path the hit result
            // must not replace.
            roster = path("saved.txt");
            AnswerFileDialog(roster);
            click("BtSave");
        }
        if (how.endsWith(QStringLiteral("undo redo"))) {
            // Undo and redo must not lose track of which file holds the roster.
            QVERIFY(document->Undo());
            QVERIFY(document->Redo());
        }
        // Another roster is opened, while the target still names the first one, and a refusal is
        // expected.
        if (how.endsWith(QStringLiteral("other"))) {
            QVERIFY(WriteAll(path("other.txt"), kGoldenRoster));
            AnswerFileDialog(path("other.txt"));
            click("BtOpen");
        }
        // The roster's bytes are kept so that any overwrite shows at the end.
        const QByteArray rosterBytes = ReadAll(roster);
        QCOMPARE(rows(), 3);

        QString chosen = roster;
        std::error_code ec;
        if (target == QStringLiteral("dotted")) {
            // The dotted path names the roster by way of sub/.., and sub is made so that every
            // part of that path exists.
            chosen = dir->path() + QStringLiteral("/./sub/../") + QFileInfo(roster).fileName();
            QVERIFY(QDir().mkpath(path("sub")));
        } else if (target == QStringLiteral("symlink")) {
            chosen = path("link.txt");
            // Link errors land in ec and no exception is thrown; a system that cannot make the
            // link skips the test.
            std::filesystem::create_symlink(pykora::ToPath(roster), pykora::ToPath(chosen), ec);
        } else if (target == QStringLiteral("hardlink")) {
            chosen = path("hard.txt");
            std::filesystem::create_hard_link(pykora::ToPath(roster), pykora::ToPath(chosen), ec);
        } else if (target == QStringLiteral("other")) {
            chosen = path("hits.txt");
        }
        if (ec)
            QSKIP("links cannot be made here");

        typeGoldenNumbers();
        click("BtCheck");
        platform->messages.clear();
        AnswerFileDialog(chosen);
        click("BtSaveHit");

        // The roster's bytes must be unchanged in every case, refused or not.
        QCOMPARE(ReadAll(roster), rosterBytes);
        if (refused) {
            QCOMPARE(platform->messages.size(), 1);
            QCOMPARE(platform->messages.first().title, QStringLiteral("エラー"));
            // The refusal quotes the chosen path in native separators, not the roster's own path.
            QCOMPARE(platform->messages.first().text,
                     QStringLiteral("%1 は名簿のファイルです。\n"
                                    "当選結果で上書きすると名簿の番号が消えてしまうため、保存しませんでした。\n"
                                    "別のファイル名を付けて保存してください。")
                         .arg(QDir::toNativeSeparators(chosen)));
        } else {
            QVERIFY(platform->messages.isEmpty());
            QCOMPARE(ReadAll(chosen), ReadAll(QStringLiteral(PYKORA_TEST_DATA "/hit_results.txt")));
        }
    }

    void failedHitSaveShowsTheErrorBox()
    {
        openRoster(kGoldenRoster);
        typeGoldenNumbers();
        click("BtCheck");
        platform->messages.clear();
        const QString target = path("folder.txt");
        // A directory named like a file stands where the hit result would be written, so creating
        // the file fails.
        QVERIFY(QDir().mkpath(target));
        AnswerFileDialog(target);
        click("BtSaveHit");
        QCOMPARE(platform->messages.size(), 1);
        QVERIFY(platform->messages.first().error);
        QCOMPARE(platform->messages.first().text, QStringLiteral("ファイル %1 を作成できません.").arg(QDir::toNativeSeparators(target)));
        // The failed save leaves the directory in place.
        QVERIFY(QFileInfo(target).isDir());
    }
};

QTEST_MAIN(CheckTest)
#include "CheckTest.moc"
