/*
 * Tests the version box built by verupdialog: its title, fixed size, notice text and OK button,
 * how it shows the icon it is given in a 64 by 64 label, and that every way of leaving it finishes
 * the dialog as rejected. Each test builds its own parentless dialog, and drawnIcon supplies a
 * plain red icon so no image resource is needed. The ways of leaving are std::function values in
 * the test data, which is why WayOut is declared as a metatype.
 */
#include "verupdialog.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

// The "Version" box: what it shows and how it ends.
class TestVerupDialog : public QObject
{
    Q_OBJECT

private slots:
    void showsNoticeNameVersionAndMaker();
    void showsIconInItsArea_data();
    void showsIconInItsArea();
    void everyWayOutRejects_data();
    void everyWayOutRejects();
};

namespace {

QIcon drawnIcon()
{
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

} // namespace

void TestVerupDialog::showsNoticeNameVersionAndMaker()
{
    verupdialog dialog("postpark", "1.00", drawnIcon(), nullptr);
    QCOMPARE(dialog.windowTitle(), QString("Version"));
    QCOMPARE(dialog.size(), QSize(468, 145));
    // No context-help button in the title bar.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.name(), QString("postpark"));
    QCOMPARE(dialog.version(), QString("1.00"));

    // Children are found by object name, so renaming "lblVertext", "label" or "btnOk" breaks these
    // tests.
    const auto *text = dialog.findChild<QLabel *>("lblVertext");
    QVERIFY(text);
    QCOMPARE(text->textFormat(), Qt::RichText);
    // The text starts with the library notice, then the name and version joined by " ver ".
    QVERIFY(text->text().startsWith("<p>このプログラムは Ｑｔライブラリ(LGPL版)を使って開発しています。</p>postpark ver 1.00"));
    QVERIFY(text->text().contains("Copyright"));
    QCOMPARE(dialog.findChild<QPushButton *>("btnOk")->text(), QString("OK"));
}

void TestVerupDialog::showsIconInItsArea_data()
{
    QTest::addColumn<bool>("hasIcon");
    QTest::newRow("icon") << true;
    QTest::newRow("missing icon") << false;
}

void TestVerupDialog::showsIconInItsArea()
{
    QFETCH(bool, hasIcon);
    // A resource path that yields no image, so the label's pixmap must be null.
    verupdialog dialog("postpark", "1.00", hasIcon ? drawnIcon() : QIcon(":/icons/none.png"), nullptr);
    dialog.show();
    // Waits until the dialog is shown, so the layouts have given the labels their final sizes
    // before they are measured.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const auto *icon = dialog.findChild<QLabel *>("label");
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(64, 64));
    QCOMPARE(!icon->pixmap(Qt::ReturnByValue).isNull(), hasIcon);
    // The text is shown whole, wrapped to the label's width if need be.
    const auto *text = dialog.findChild<QLabel *>("lblVertext");
    QVERIFY(text->text().contains("postpark ver 1.00"));
    // A wrapping label needs its height for the width it has. A label that does not wrap needs its
    // size-hint height, and its hinted width must fit as well.
    const int neededHeight = text->hasHeightForWidth() ? text->heightForWidth(text->width())
                                                       : text->sizeHint().height();
    QVERIFY(text->hasHeightForWidth() || text->sizeHint().width() <= text->width());
    QVERIFY2(neededHeight <= text->height(), qPrintable(QString::number(neededHeight)));
}

using WayOut = std::function<void(verupdialog &)>;
// Needed so that addColumn and QFETCH can carry the std::function type.
Q_DECLARE_METATYPE(WayOut)

void TestVerupDialog::everyWayOutRejects_data()
{
    QTest::addColumn<WayOut>("leave");

    QTest::newRow("click OK") << WayOut([](verupdialog &dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    QTest::newRow("Escape") << WayOut([](verupdialog &) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QTest::newRow("Return on OK") << WayOut([](verupdialog &) {
        // Return on the focused OK button must also end as rejected, because the box finishes with
        // Rejected whichever way it closes.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QTest::newRow("window closed") << WayOut([](verupdialog &dialog) { dialog.close(); });
}

void TestVerupDialog::everyWayOutRejects()
{
    QFETCH(WayOut, leave);

    verupdialog dialog("postpark", "1.00", drawnIcon(), nullptr);
    // The spy is attached before the dialog opens, so no finished signal is missed.
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open shows the dialog window-modal and returns at once, unlike exec, so the test can go on
    // to act on it.
    dialog.open();
    // The dialog must be active before the test acts, so that a focus widget exists for the key
    // clicks.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(QApplication::focusWidget());

    leave(dialog);
    // Exactly one finished signal, and it carries Rejected.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestVerupDialog)
#include "tst_verupdialog.moc"
