/*
 * Tests KeywordHistory's load and save against keyword files written and read through QSettings in
 * INI form. Each entry sits under "keyword/NNN". Its value starts with three flag characters, and
 * the keyword follows them. Every test gets a fresh temporary folder from init. writeEntries
 * builds the file, a KeywordHistory with a given capacity loads it, and, in loadAndSave, saves it
 * back. readEntries then gives the whole file for comparison, so keys the history never touched
 * are checked as well.
 */
#include "KeywordHistory.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using Entries = QMap<QString, QString>; // "keyword/NNN" -> value

// Reading and writing the search keywords of "keywordhistory.ini".
class TestKeywordHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadAndSave_data();
    void loadAndSave();
    void flagsAndKeywordAreSplit();
    void missingFileGivesEmptyHistory();

private:
    // Valid only after init has made m_dir.
    QString path() const { return m_dir->filePath("keywordhistory.ini"); }
    void writeEntries(const Entries &entries) const;
    Entries readEntries() const;

    // Made again before each test, so no file carries over from one test or data row to the next.
    // The QTemporaryDir deletes its folder when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestKeywordHistory::init()
{
    // QtTest calls init before each test function and each data row.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestKeywordHistory::writeEntries(const Entries &entries) const
{
    // The QSettings is destroyed when this function returns, and the entries are written to the
    // file then.
    QSettings settings(path(), QSettings::IniFormat);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        settings.setValue(it.key(), it.value());
}

Entries TestKeywordHistory::readEntries() const
{
    const QSettings settings(path(), QSettings::IniFormat);
    Entries entries;
    // allKeys gives names with their group, such as "keyword/001", the same form Entries uses.
    for (const QString &key : settings.allKeys())
        entries.insert(key, settings.value(key).toString());
    return entries;
}

void TestKeywordHistory::loadAndSave_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<Entries>("file");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<Entries>("saved");

    // Numbers are read in order from 001, and the missing 002 stops loading. Saving rewrites only
    // 001, so 003 stays in the file unchanged.
    QTest::newRow("gap stops reading, later entry untouched")
        << 100 << Entries{{"keyword/001", "000one"}, {"keyword/003", "111three"}}
        << QStringList{"one"} << Entries{{"keyword/001", "000one"}, {"keyword/003", "111three"}};
    // "10" is too short to hold three flags, so it is dropped, but reading goes on to 002. Saving
    // renumbers from 001 ("two" at 001, "three" at 002). The old 003 is left as it was, which is
    // why "000three" appears twice.
    QTest::newRow("two characters: dropped, reading goes on")
        << 100
        << Entries{{"keyword/001", "10"}, {"keyword/002", "011two"}, {"keyword/003", "000three"}}
        << QStringList{"two", "three"}
        << Entries{{"keyword/001", "011two"}, {"keyword/002", "000three"}, {"keyword/003", "000three"}};
    // With capacity 2 only a and b load. Saving rewrites 001 and 002, and 003 to 005 stay as
    // written.
    QTest::newRow("capacity limits loading, rest stays in the file")
        << 2
        << Entries{{"keyword/001", "000a"}, {"keyword/002", "000b"}, {"keyword/003", "000c"},
                   {"keyword/004", "000d"}, {"keyword/005", "000e"}}
        << QStringList{"a", "b"}
        << Entries{{"keyword/001", "000a"}, {"keyword/002", "000b"}, {"keyword/003", "000c"},
                   {"keyword/004", "000d"}, {"keyword/005", "000e"}};
    // Flags "100", then the rest of the value, "|" included, is the keyword.
    QTest::newRow("non-ASCII keyword")
        << 100 << Entries{{"keyword/001", "100下書き|draft"}}
        << QStringList{"下書き|draft"} << Entries{{"keyword/001", "100下書き|draft"}};
    QTest::newRow("keyword beyond 16 bits")
        << 100 << Entries{{"keyword/001", "000𠮷野家😀"}}
        << QStringList{"𠮷野家😀"} << Entries{{"keyword/001", "000𠮷野家😀"}};
    // Capacity 0 loads nothing, and the file is left exactly as it was.
    QTest::newRow("zero capacity loads nothing")
        << 0 << Entries{{"keyword/001", "000a"}} << QStringList{} << Entries{{"keyword/001", "000a"}};
}

void TestKeywordHistory::loadAndSave()
{
    QFETCH(int, capacity);
    QFETCH(Entries, file);
    QFETCH(QStringList, loaded);
    QFETCH(Entries, saved);

    writeEntries(file);
    KeywordHistory history(capacity);
    history.load(path());
    QStringList keywords;
    for (const KeywordHistoryEntry &entry : history.entries())
        keywords << entry.keyword;
    QCOMPARE(keywords, loaded);

    history.save(path());
    QCOMPARE(readEntries(), saved);
}

void TestKeywordHistory::flagsAndKeywordAreSplit()
{
    // "101^draft" splits into flags 1, 0, 1 and the keyword "^draft". "01x0 1" splits into flags
    // 0, 1, x and the keyword "0 1".
    writeEntries({{"keyword/001", "101^draft"}, {"keyword/002", "01x0 1"}});
    KeywordHistory history(10);
    history.load(path());
    QCOMPARE(history.entries().size(), 2);
    QCOMPARE(history.entries().at(0).flags, (std::array<bool, 3>{true, false, true}));
    QCOMPARE(history.entries().at(0).keyword, QString("^draft"));
    // Anything but "1" is a cleared flag.
    QCOMPARE(history.entries().at(1).flags, (std::array<bool, 3>{false, true, false}));
    QCOMPARE(history.entries().at(1).keyword, QString("0 1"));
}

// No file is there. load gives an empty history and no failure.
void TestKeywordHistory::missingFileGivesEmptyHistory()
{
    KeywordHistory history(100);
    history.load(path());
    QVERIFY(history.entries().isEmpty());
}

QTEST_GUILESS_MAIN(TestKeywordHistory)
#include "tst_keywordhistory.moc"
