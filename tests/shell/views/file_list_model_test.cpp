// The file list's model over a site map built in memory: cells, marks, hints, sorting, and
// folders that change without telling it.

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/file_type_registry.h"
#include "shell/views/file_list_model.h"
#include "shell/views/file_type_cache.h"
#include "shell/views/natural_name_order.h"
#include "sitemap/name_compare.h"
#include "tests/shell/views/view_fixture.h"
#include "tests/shell/views/views_tests.h"
#include "tests/support/temp_dir.h"

namespace {

// A registry that knows two types and counts the questions.
class CFakeTypes : public IFileTypeRegistry {
public:
    // Mutable because Describe is const; it counts the unknown extensions too.
    mutable int asked = 0;
    // Knows the extensions in lower case only, so a caller has to fold ".TXT" before asking. On
    // false the description is left untouched and the caller makes up its own text.
    bool Describe(const std::string& extension, std::string& description) const override {
        ++asked;
        if (extension == ".txt")
            description = "Plain text document";
        else if (extension == ".zip")
            description = "Zip archive";
        else
            return false;
        return true;
    }
};

// An invalid QVariant converts to an empty string, so a row whose file is gone can be read like
// any other.
QString Cell(const CFileListModel& model, int row, int column) {
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

// Gives the names from the top row down, so comparing the result checks the order and the row
// count together.
QStringList Names(const CFileListModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << Cell(model, row, CFileListModel::kName);
    return names;
}

// The model of a folder "pub" holding some files, shown as the current folder.
struct CListFixture {
    // The order of the members matters: pub is created in the document, and the model takes
    // references to the document and the types. Destruction runs the other way round, so the model
    // goes before what it refers to.
    CMemoryDocument document;
    CFakeTypes types;
    CFTP_FolderBase* pub = document.AddFolder(document.Server(), "pub");
    CFileListModel model{*document.doc, types};

    // The document's current folder has to be set first, since that is what the model reads. Files
    // put into the folder before this call get their rows here and need no FileAdded.
    void Show() {
        document.MakeCurrent(*pub);
        model.ShowCurrentFolder();
    }
};

// The exact time is 22:13:20, and the date cells leave out the 20 seconds.
constexpr CTime kNoon = 1700000000; // 14/11/23 22:13 UTC

} // namespace

class CFileListModelTest : public QObject {
    Q_OBJECT

private slots:
    void Cells_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("typeText");
        QTest::addColumn<QString>("dateText");
        // Sizes are whole kilobytes rounded up: only an empty file shows 0KB.
        QTest::newRow("1 byte") << "one.txt" << 1ull << int(kNoon) << "1KB"
                                << "Plain text document"
                                << "14/11/23 22:13";
        QTest::newRow("1023 bytes") << "a.txt" << 1023ull << int(kNoon) << "1KB"
                                    << "Plain text document"
                                    << "14/11/23 22:13";
        QTest::newRow("1024 bytes") << "b.TXT" << 1024ull << int(kNoon) << "1KB"
                                    << "Plain text document"
                                    << "14/11/23 22:13";
        QTest::newRow("no date") << "c.zip" << 5ull * 1024 * 1024 + 7 << int(kUnknownTime)
                                 << "5121KB"
                                 << "Zip archive"
                                 << "";
        QTest::newRow("1025 bytes") << "d.txt" << 1025ull << int(kNoon) << "2KB"
                                    << "Plain text document"
                                    << "14/11/23 22:13";
        QTest::newRow("no dot") << "README" << 0ull << 0 << "0KB"
                                << "File"
                                << "01/01/70 00:00";
        QTest::newRow("ends in a dot") << "notes." << 0ull << int(kNoon) << "0KB"
                                       << "File"
                                       << "14/11/23 22:13";
        QTest::newRow("past 32 bits")
            << "dvd.zip" << (5ull << 30) + 1023 << int(kNoon) << "5242881KB"
            << "Zip archive"
            << "14/11/23 22:13";
        QTest::newRow("unknown extension") << "data.zzQq" << 2048ull << int(kNoon) << "2KB"
                                           << "ZZQQ File"
                                           << "14/11/23 22:13";
    }
    void Cells() {
        QFETCH(QString, name);
        QFETCH(qulonglong, size);
        QFETCH(int, date);
        CListFixture list;
        CFTP_FileBase* file =
            list.document.AddFile(*list.pub, name.toStdString(), size, date, "A description");
        list.Show();
        const int row = list.model.RowOf(file);
        QCOMPARE(row, 0);
        QCOMPARE(Cell(list.model, row, CFileListModel::kName), name);
        QTEST(Cell(list.model, row, CFileListModel::kSize), "sizeText");
        QTEST(Cell(list.model, row, CFileListModel::kType), "typeText");
        QCOMPARE(Cell(list.model, row, CFileListModel::kDescription), QString("A description"));
        QTEST(Cell(list.model, row, CFileListModel::kDate), "dateText");
        QCOMPARE(
            list.model.data(list.model.index(row, CFileListModel::kSize), Qt::TextAlignmentRole)
                .toInt(),
            int(Qt::AlignRight | Qt::AlignVCenter));
        QVERIFY(!list.model.data(list.model.index(row, 0), Qt::DecorationRole).isNull());
        QVERIFY(list.model.flags(list.model.index(row, 0)) & Qt::ItemIsEditable);
        QVERIFY(!(list.model.flags(list.model.index(row, 1)) & Qt::ItemIsEditable));
    }

    void TypesAreCachedByExtension() {
        CFakeTypes types;
        CFileTypeCache cache(types);
        const CFileTypeCache::Entry& lower = cache.ForName("a.txt");
        const CFileTypeCache::Entry& upper = cache.ForName("B.TXT");
        // Compares addresses: both names must lead to the same entry, not to two equal ones.
        QCOMPARE(&lower, &upper);
        // The second name was answered from the cache, after its extension was folded to lower
        // case.
        QCOMPARE(types.asked, 1);
        QCOMPARE(&cache.ForName("README"), &cache.ForName("notes."));
        QCOMPARE(cache.ForName("README").name, QString("File"));
        // One entry for ".txt" and one shared by the names without an extension.
        QCOMPARE(cache.Size(), std::size_t(2));
        // This reference was taken before another entry was added, so the cache must not move its
        // entries when it grows.
        QVERIFY(!cache.IconOf(lower).isNull());
    }

    // Each type has the icon theme's own picture, also where no desktop names a theme (as
    // here): a text file and an archive do not share the plain file's icon.
    void IconsComeFromTheIconTheme() {
        CFakeTypes types;
        CFileTypeCache cache(types);
        const QIcon text = cache.IconOf(cache.ForName("a.txt"));
        const QIcon archive = cache.IconOf(cache.ForName("a.zip"));
        QVERIFY(!text.isNull() && !archive.isNull());
        QVERIFY(!text.name().isEmpty());
        QVERIFY(!archive.name().isEmpty());
        QVERIFY(text.name() != archive.name());
        QVERIFY(!text.pixmap(16, 16).isNull());
    }

    void Marks_data() {
        QTest::addColumn<bool>("tagged");
        QTest::addColumn<int>(
            "copy"); // 0 none, 1 as new as the server's, 2 older, 3 gone from disk
        QTest::addColumn<int>("marks");
        QTest::newRow("nothing") << false << 0 << 0;
        QTest::newRow("tagged") << true << 0 << int(CFileListModel::kTagged);
        QTest::newRow("local copy") << false << 1 << int(CFileListModel::kLocalCopy);
        QTest::newRow("local copy, tagged")
            << true << 1 << int(CFileListModel::kLocalCopy | CFileListModel::kTagged);
        // An outdated copy has this mark in place of kLocalCopy, not in addition to it.
        QTest::newRow("out of date") << false << 2 << int(CFileListModel::kOutOfDate);
        QTest::newRow("out of date, tagged")
            << true << 2 << int(CFileListModel::kOutOfDate | CFileListModel::kTagged);
        // The file still has a local path here, so the mark has to depend on whether the copy
        // exists on disk.
        QTest::newRow("copy deleted") << false << 3 << 0;
        QTest::newRow("copy deleted, tagged") << true << 3 << int(CFileListModel::kTagged);
    }
    void Marks() {
        QFETCH(bool, tagged);
        QFETCH(int, copy);
        CTempDir dir;
        CListFixture list;
        CFTP_FileBase* file = list.document.AddFile(*list.pub, "a.txt", 10, kNoon);
        if (copy != 0) {
            const std::string local = dir.File("a.txt");
            // The temporary stream is closed at the end of the statement, so the copy is on disk
            // before the model looks for it.
            std::ofstream(local) << "copy";
            // Nothing creates "gone.txt", so for case 3 the path leads to no file even though
            // "a.txt" exists beside it.
            file->SetLocalPath(copy == 3 ? dir.File("gone.txt") : local);
            // A copy one minute older than the server's file is out of date; one with the same
            // time is not.
            file->SetLocalTime(copy == 2 ? kNoon - 60 : kNoon);
        }
        // Tagged in the document before the folder is shown, so the mark must come from the
        // document and not from a call to the model.
        if (tagged)
            list.document.doc->TagFile(file);
        list.Show();
        QTEST(list.model.data(list.model.index(0, 0), CFileListModel::MarksRole).toInt(), "marks");
    }

    void TaggingKeepsTheDocumentInStep() {
        CListFixture list;
        CFTP_FileBase* a = list.document.AddFile(*list.pub, "a");
        CFTP_FileBase* b = list.document.AddFile(*list.pub, "b");
        list.Show();
        CnavloDoc& doc = *list.document.doc;
        QSignalSpy changed(&list.model, &QAbstractItemModel::dataChanged);
        list.model.SetTagged({0}, true);
        list.model.SetTagged({0}, true); // already tagged: no second entry
        // Compares the whole list, so a second entry for the same file would fail here.
        QVERIFY(doc.TaggedFiles() == std::list<CFTP_FileBase*>({a}));
        QCOMPARE(list.model.MarksAt(0), int(CFileListModel::kTagged));
        QVERIFY(!changed.isEmpty());
        // Row 1 was never tagged; removing its tag as well must do no harm.
        list.model.SetTagged({0, 1}, false);
        QVERIFY(doc.TaggedFiles().empty());
        QCOMPARE(list.model.MarksAt(0), 0);

        list.model.TagAll();
        QCOMPARE(doc.TaggedFiles().size(), std::size_t(2));
        QCOMPARE(list.model.MarksAt(1), int(CFileListModel::kTagged));
        // The document drops a tag on its own; tagging again adds it back once.
        doc.UntagFile(b);
        list.model.TagAll();
        // "a" still had its tag when TagAll ran and "b" had lost it: two entries mean that one was
        // added back and the other not doubled.
        QCOMPARE(doc.TaggedFiles().size(), std::size_t(2));
        list.model.UntagAll();
        QVERIFY(doc.TaggedFiles().empty());
        // The two masks joined by OR are 0 only if neither row has a mark left.
        QCOMPARE(list.model.MarksAt(0) | list.model.MarksAt(1), 0);
    }

    void RemovedFileLosesItsRowFirst() {
        CListFixture list;
        CFTP_FileBase* a = list.document.AddFile(*list.pub, "a");
        CFTP_FileBase* b = list.document.AddFile(*list.pub, "b");
        list.document.AddFile(*list.pub, "c");
        list.Show();
        list.document.doc->TagFile(b);
        // "b" is in row 1 and already tagged through the document, so the file about to be removed
        // also has a tag to lose.
        list.model.SetTagged({1}, true);
        // Hint 9 comes before the file goes; from then on the model holds no trace of it.
        list.model.FileRemoved(b);
        // The row is gone while the folder still holds the file; the file itself is deleted only
        // by RemoveFile below.
        QCOMPARE(list.model.rowCount(), 2);
        for (int row = 0; row < list.model.rowCount(); ++row)
            QVERIFY(list.model.RowKey(row) != b);
        list.pub->RemoveFile("b");
        QCOMPARE(Names(list.model), QStringList({"a", "c"}));
        QCOMPARE(list.model.RowOf(a), 0);
        // A removal the list never saw added (it was still held back) leaves nothing behind.
        CFTP_FileBase* d = list.document.AddFile(*list.pub, "d");
        list.model.FileAdded(d);
        list.model.FileRemoved(d);
        list.pub->RemoveFile("d");
        // Had FileRemoved left "d" among the waiting files, this flush would make a row for a
        // deleted file.
        list.model.FlushAdded();
        QCOMPARE(Names(list.model), QStringList({"a", "c"}));
    }

    void FilesGoneWithoutAHintAreDropped() {
        // A refresh the list was not told about: "b" stays, "a" and "c" are deleted at its end.
        CListFixture list;
        list.document.AddFile(*list.pub, "a");
        CFTP_FileBase* b = list.document.AddFile(*list.pub, "b", 5);
        list.document.AddFile(*list.pub, "c");
        list.Show();
        list.pub->BeginRefresh();
        // A refresh that finds a known name again returns the same object, so pointers to "b" stay
        // valid while those to "a" and "c" do not after EndRefresh.
        QCOMPARE(list.pub->AddFile("b"), b);
        list.pub->AddFile("new");
        list.pub->EndRefresh();
        // Reading the stale rows shows nothing for them and reads the folder again.
        for (int row = 0; row < list.model.rowCount(); ++row)
            Cell(list.model, row, CFileListModel::kSize);
        // The folder is read again from the event loop and not inside data(), so the check has to
        // retry.
        QTRY_COMPARE(Names(list.model), QStringList({"b", "new"}));

        // A rename onto an existing name deletes the other file without a hint.
        CFTP_FileBase* moved = list.pub->FindFile("new");
        // The rows were "b" and "new". The old "b" in row 0 is the one deleted, and the renamed
        // file is in row 1 until the folder is read again.
        moved->Rename("b");
        QVERIFY(list.model.FileAt(0) == nullptr);
        QTRY_COMPARE(Names(list.model), QStringList({"b"}));
        QCOMPARE(list.model.FileAt(0), moved);

        // A refresh that fails puts the old files back and deletes those it had found; the
        // list had shown the new ones. A sort must not read the deleted ones.
        list.pub->BeginRefresh();
        // Shows the folder in the middle of its refresh, when it is still empty, so the rows that
        // follow are just "x" and "y".
        list.model.ShowCurrentFolder();
        list.model.FileAdded(list.pub->AddFile("x"));
        list.model.FileAdded(list.pub->AddFile("y"));
        list.model.FlushAdded();
        QCOMPARE(Names(list.model), QStringList({"x", "y"}));
        list.pub->CancelRefresh();
        // Sorting by size would have to ask "x" and "y" for their sizes after CancelRefresh
        // deleted them, so the model must read the folder again first. The check after it does not
        // retry: the rows have to be right as soon as SortBy returns.
        list.model.SortBy(CFileListModel::kSize);
        QCOMPARE(Names(list.model), QStringList({"b"}));
    }

    void FilesOfARefreshArriveInBatches() {
        CListFixture list;
        list.Show();
        QItemSelectionModel selection(&list.model);
        list.pub->BeginRefresh();
        list.model.ShowCurrentFolder(); // the hint that follows the start of a refresh
        for (const char* name : {"b", "d", "f"})
            list.model.FileAdded(list.pub->AddFile(name));
        // No event has been handled since the files were added, so the batch cannot have been
        // shown yet.
        QCOMPARE(list.model.rowCount(), 0); // held back for a moment
        QTRY_COMPARE(Names(list.model), QStringList({"b", "d", "f"}));
        // Row 1 is "d" at this point. With "a", "b" and "c" ahead of it after the merge, it has to
        // end up selected in row 3.
        selection.select(list.model.index(1, 0), QItemSelectionModel::Select);
        // Names out of order merge into place; the selected file stays selected.
        for (const char* name : {"a", "e", "G", "c"})
            list.model.FileAdded(list.pub->AddFile(name));
        // Brings the waiting files in at once instead of when the delay runs out.
        list.model.FlushAdded();
        list.pub->EndRefresh();
        // "G" comes last because case is ignored; by character code it would come before "a".
        QCOMPARE(Names(list.model), QStringList({"a", "b", "c", "d", "e", "f", "G"}));
        QCOMPARE(selection.selectedIndexes(), QModelIndexList({list.model.index(3, 0)}));
        // A file of another folder is not this list's.
        CFTP_FolderBase* other = list.document.AddFolder(list.document.Server(), "other");
        list.model.FileAdded(list.document.AddFile(*other, "elsewhere"));
        list.model.FlushAdded();
        // Still the seven files of "pub": the flush had nothing to add for the other folder.
        QCOMPARE(list.model.rowCount(), 7);
    }

    void BatchesOutOfOrderMergeIntoPlace_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::newRow("name") << int(CFileListModel::kName) << false;
        QTest::newRow("name descending") << int(CFileListModel::kName) << true;
        QTest::newRow("size") << int(CFileListModel::kSize) << false;
        QTest::newRow("size descending") << int(CFileListModel::kSize) << true;
    }
    void BatchesOutOfOrderMergeIntoPlace() {
        // Names in no order, in batches of every size from one row to more than all shown,
        // with sizes that repeat: each batch must land in order, selection on its files.
        QFETCH(int, column);
        QFETCH(bool, descending);
        CListFixture list;
        list.Show();
        list.model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QItemSelectionModel selection(&list.model);
        std::vector<std::string> names;
        for (int i = 0; i < 600; ++i)
            names.push_back((i % 3 ? "f" : "F") + std::to_string(i * 7919 % 1000));
        std::shuffle(names.begin(), names.end(), std::mt19937(3));
        list.pub->BeginRefresh();
        list.model.ShowCurrentFolder();
        std::vector<const CFTP_FileBase*> selected;
        std::size_t next = 0;
        for (std::size_t batch : {1, 2, 50, 1, 7, 300, 239}) {
            for (std::size_t i = 0; i < batch; ++i) {
                CFTP_FileBase* file = list.pub->AddFile(names[next++]);
                file->SetSize(static_cast<std::uint32_t>(next % 5));
                list.model.FileAdded(file);
            }
            list.model.FlushAdded();
            // One file of each batch is selected, the last row shown: it must follow its file.
            selection.select(list.model.index(list.model.rowCount() - 1, 0),
                             QItemSelectionModel::Select);
            selected.push_back(list.model.RowKey(list.model.rowCount() - 1));
        }
        list.pub->EndRefresh();
        QCOMPARE(next, names.size());
        QCOMPARE(list.model.rowCount(), int(names.size()));
        for (int row = 1; row < list.model.rowCount(); ++row) {
            const CFTP_FileBase* a = list.model.FileAt(row - 1);
            const CFTP_FileBase* b = list.model.FileAt(row);
            QVERIFY(a && b);
            int order = column == CFileListModel::kName
                            ? NaturalNameOrder(a->Name(), b->Name())
                            : (a->GetSize() > b->GetSize()) - (a->GetSize() < b->GetSize());
            QVERIFY2((descending ? -order : order) <= 0, qPrintable(QString::number(row)));
        }
        std::vector<const CFTP_FileBase*> stillSelected;
        for (const QModelIndex& index : selection.selectedIndexes())
            stillSelected.push_back(list.model.RowKey(index.row()));
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
        std::sort(stillSelected.begin(), stillSelected.end());
        QVERIFY(stillSelected == selected);
    }

    void RefreshWithoutAResetReadsTheFolderAgain() {
        // A refresh of the folder shown that began without a hint (a subfolder refresh that
        // reached it): the first file added shows the rows no longer match.
        CListFixture list;
        list.document.AddFile(*list.pub, "old");
        CFTP_FileBase* kept = list.document.AddFile(*list.pub, "kept");
        list.Show();
        list.pub->BeginRefresh();
        QCOMPARE(list.pub->AddFile("kept"), kept);
        // If the rows were in step, the folder would now hold one file more than they do. It holds
        // only "kept" while there are two rows, so the model reads it again.
        list.model.FileAdded(kept); // rows "kept" and "old" are not one file short of the folder
        QCOMPARE(Names(list.model), QStringList({"kept"}));
        // This time the folder holds two files against one row, which is what a normal addition
        // looks like, so the file waits for the flush.
        list.model.FileAdded(list.pub->AddFile("more"));
        list.pub->EndRefresh();
        list.model.FlushAdded();
        QCOMPARE(Names(list.model), QStringList({"kept", "more"}));
    }

    // The clicks are column numbers: 0 name, 1 size, 2 type, 3 description, 4 date. Direction 0 is
    // ascending and 1 descending.
    void Sorting_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("direction");
        // Files: name size type date description.
        QTest::newRow("name ascending at first")
            << QList<int>{} << QStringList{"a.zip", "B.txt", "c.doc", "D.txt"} << 0;
        // One click is enough: the list starts out sorted by name, so the first click on that
        // column already turns the order.
        QTest::newRow("name twice")
            << QList<int>{0} << QStringList{"D.txt", "c.doc", "B.txt", "a.zip"} << 1;
        QTest::newRow("size") << QList<int>{1} << QStringList{"c.doc", "B.txt", "D.txt", "a.zip"}
                              << 0;
        // B.txt stays ahead of D.txt although the order is turned. Reversing the finished rows
        // would swap them; the comparison has to be turned instead.
        QTest::newRow("size twice")
            << QList<int>{1, 1} << QStringList{"a.zip", "B.txt", "D.txt", "c.doc"} << 1;
        // The click on the name puts D.txt ahead of B.txt, and the sort by size keeps them that
        // way, so the previous order decides between equal rows.
        QTest::newRow("size after name")
            << QList<int>{0, 1} << QStringList{"c.doc", "D.txt", "B.txt", "a.zip"} << 0;
        QTest::newRow("type") << QList<int>{2} << QStringList{"c.doc", "B.txt", "D.txt", "a.zip"}
                              << 0;
        // "beta" and "Beta" count as equal, so a.zip and c.doc keep their order by name.
        QTest::newRow("description")
            << QList<int>{3} << QStringList{"D.txt", "a.zip", "c.doc", "B.txt"} << 0;
        // All four dates read 22:13 in the cells, from 22:13:00 to 22:13:40, so the sort has to
        // use the time and not the text shown.
        QTest::newRow("date") << QList<int>{4} << QStringList{"B.txt", "D.txt", "a.zip", "c.doc"}
                              << 0;
        QTest::newRow("date twice")
            << QList<int>{4, 4} << QStringList{"c.doc", "a.zip", "D.txt", "B.txt"} << 1;
    }
    void Sorting() {
        QFETCH(QList<int>, clicks);
        CListFixture list;
        // B.txt and D.txt have equal sizes and types: equal rows keep their order.
        list.document.AddFile(*list.pub, "a.zip", 9000, kNoon + 10, "beta");
        list.document.AddFile(*list.pub, "B.txt", 2000, kNoon - 20, "gamma");
        list.document.AddFile(*list.pub, "c.doc", 10, kNoon + 20, "Beta");
        list.document.AddFile(*list.pub, "D.txt", 2000, kNoon - 10, "alpha");
        list.Show();
        for (int column : clicks)
            list.model.SortBy(column);
        QTEST(Names(list.model), "order");
        QTEST(int(list.model.SortOrder()), "direction");
    }

    // Digit runs compare by value, the rest as NameOrder; names of one value ("a01", "a1")
    // and of one spelling but for case are then ordered by NameOrder, so no two names tie.
    void NaturalOrder_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("by value") << "util-2"
                                  << "util-10";
        QTest::newRow("longer number, same start") << "v9.tar"
                                                   << "v10.tar";
        QTest::newRow("second number decides") << "v1.2.9"
                                               << "v1.2.10";
        QTest::newRow("leading zeros, same value") << "a01"
                                                   << "a1";
        QTest::newRow("leading zeros, smaller value") << "a002"
                                                      << "a10";
        QTest::newRow("case without regard first") << "B2"
                                                   << "b10";
        QTest::newRow("same but case") << "README"
                                       << "readme";
        QTest::newRow("zero") << "file0"
                              << "file00";
        QTest::newRow("number before letters") << "a9"
                                               << "ab";
        QTest::newRow("blank before number") << "a b"
                                             << "a1";
        QTest::newRow("prefix first") << "util"
                                      << "util2";
        QTest::newRow("huge numbers") << "x99999999999999999999999"
                                      << "x100000000000000000000000";
        QTest::newRow("UTF-8 after ASCII") << "zeta"
                                           << "\xc3\xa9t\xc3\xa9";
    }
    void NaturalOrder() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const std::string a = first.toStdString(), b = second.toStdString();
        QCOMPARE(NaturalNameOrder(a, b), -1);
        QCOMPARE(NaturalNameOrder(b, a), 1);
        QCOMPARE(NaturalNameOrder(a, a), 0);
        // The key gives the same order, or a tie that the names then break.
        QVERIFY(NaturalSortKey(a) <= NaturalSortKey(b));
    }

    // The keys, and the numbers a sort packs of them past the names' shared prefix, order
    // every pair of names as the comparison does.
    void NaturalKeysAgreeWithTheComparison_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("mixed") << QStringList{
            "",       "0",       "00",   "1",    "01",     "9",        "10",  "a",    "A",
            "a0",     "a00",     "a1",   "a01",  "a1b",    "a1B",      "a10", "a2",   "a 1",
            "a-1",    "a.1",     "a_1",  "a:1",  "ab",     "aB1",      "b",   "util", "util-",
            "util-2", "util-10", "x255", "x256", "x65536", "\xc3\xa9", "1a",  "10a",  "9z"};
        QTest::newRow("one stem") << QStringList{
            "package-12-1.zip",     "package-12-10.zip", "package-12-2.zip", "package-120-1.zip",
            "package-1200.zip",     "package-12.zip",    "Package-12-1.zip", "package-012-1.zip",
            "package-12-1.zip.md5", "package-12-1"};
        QTest::newRow("numbers from the start")
            << QStringList{"12345678901234567890", "1234567890123456789", "12345678901234567891",
                           "12345678901234567890a", "012345678901234567890"};
    }
    void NaturalKeysAgreeWithTheComparison() {
        QFETCH(QStringList, names);
        std::vector<std::string> texts;
        for (const QString& name : names)
            texts.push_back(name.toStdString());
        std::size_t shared = texts.front().size();
        for (const std::string& text : texts)
            shared = NaturalSharedPrefix(text, texts.front(), shared);
        for (const std::string& a : texts)
            for (const std::string& b : texts) {
                const int order = NaturalNameOrder(a, b);
                const QString pair = QString::fromStdString(a + " / " + b);
                QCOMPARE(NaturalNameOrder(b, a), -order);
                if (const int byKey = NaturalSortKey(a).compare(NaturalSortKey(b)); byKey != 0)
                    QVERIFY2((byKey < 0) == (order < 0), qPrintable(pair));
                const NaturalKeyNumbers x = NaturalKeyNumber(a, shared);
                const NaturalKeyNumbers y = NaturalKeyNumber(b, shared);
                if (!(x == y))
                    QVERIFY2((x < y) == (order < 0), qPrintable(pair));
            }
    }

    // The rows stand in natural order however they came: a listing in byte order, a second
    // click, a click on "Name" after another column, rows added by a refresh.
    void NamesSortNaturally() {
        CListFixture list;
        for (const char* name : {"util-10.tgz", "util-2.tgz", "Util-1.tgz", "util-01.tgz"})
            list.document.AddFile(*list.pub, name, 100);
        list.Show();
        const QStringList ascending = {"util-01.tgz", "Util-1.tgz", "util-2.tgz", "util-10.tgz"};
        QCOMPARE(Names(list.model), ascending);
        list.model.SortBy(CFileListModel::kName);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(Names(list.model), descending);
        list.model.SortBy(CFileListModel::kSize); // all equal: they stay as they stood
        QCOMPARE(Names(list.model), descending);
        list.model.SortBy(CFileListModel::kName);
        QCOMPARE(Names(list.model), ascending);

        // A refresh brings the names in byte order.
        CListFixture refreshed;
        refreshed.Show();
        refreshed.pub->BeginRefresh();
        refreshed.model.ShowCurrentFolder();
        for (const char* name :
             {"util-01.tgz", "util-1.tgz", "util-10.tgz", "util-100.tgz", "util-2.tgz"}) {
            refreshed.model.FileAdded(refreshed.pub->AddFile(name));
            refreshed.model.FlushAdded();
        }
        refreshed.pub->EndRefresh();
        QCOMPARE(Names(refreshed.model), QStringList({"util-01.tgz", "util-1.tgz", "util-2.tgz",
                                                      "util-10.tgz", "util-100.tgz"}));
    }

    // Sizes past 32 bits sort by their whole value.
    void SortingBigSizes() {
        CListFixture list;
        list.document.AddFile(*list.pub, "five.iso", 5ll << 30);
        list.document.AddFile(*list.pub, "one.iso", (1ll << 30) + 5);
        list.document.AddFile(*list.pub, "four.iso", 4ll << 30);
        list.document.AddFile(*list.pub, "small", 12);
        list.Show();
        list.model.SortBy(CFileListModel::kSize);
        QCOMPARE(Names(list.model), QStringList({"small", "one.iso", "four.iso", "five.iso"}));
    }

    void SelectionFollowsItsFileThroughASort() {
        CListFixture list;
        list.document.AddFile(*list.pub, "a", 3);
        CFTP_FileBase* b = list.document.AddFile(*list.pub, "b", 1);
        list.document.AddFile(*list.pub, "c", 2);
        list.Show();
        QItemSelectionModel selection(&list.model);
        // Selects the whole row, because selectedRows() below counts a row only if all its columns
        // are selected.
        selection.setCurrentIndex(list.model.index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The sizes 3, 1 and 2 give the order b, c, a, so "b" moves from row 1 to row 0. The model
        // has to move its persistent indexes too, or the selection would stay on row 1 and point
        // to "c".
        list.model.SortBy(CFileListModel::kSize);
        QCOMPARE(selection.currentIndex().row(), list.model.RowOf(b));
        QCOMPARE(selection.selectedRows().size(), 1);
        QCOMPARE(selection.selectedRows().front().row(), 0);
    }

    void RenameGoesToTheDocument() {
        CListFixture list;
        list.document.AddFile(*list.pub, "a.txt");
        list.Show();
        // An empty name is refused with false, whereas the unchanged name after it is accepted but
        // sends nothing.
        QVERIFY(!list.model.setData(list.model.index(0, 0), QString(), Qt::EditRole));
        QVERIFY(list.model.setData(list.model.index(0, 0), QString("a.txt"), Qt::EditRole));
        QVERIFY(list.document.recorder.steps.empty()); // same name: nothing to do
        QVERIFY(list.model.setData(list.model.index(0, 0), QString("b.txt"), Qt::EditRole));
        QCOMPARE(list.document.recorder.Summary(), QStringList({"CMS_RenameFile /pub/a.txt"}));
        // The row keeps the old name until the server has renamed the file.
        QCOMPARE(Cell(list.model, 0, 0), QString("a.txt"));
    }

    // A name that is not UTF-8 is shown as Latin-1, and what comes back from the editor goes
    // to the server in the same encoding.
    void LatinOneNameKeepsItsBytes() {
        CListFixture list;
        // A lone E9 byte followed by a dot is not valid UTF-8, which is what makes the model fall
        // back to Latin-1.
        list.document.AddFile(*list.pub, "caf\xE9.txt");
        list.Show();
        const QString shown = QString::fromUtf8("caf\xC3\xA9.txt");
        QCOMPARE(Cell(list.model, 0, 0), shown);
        QVERIFY(list.model.setData(list.model.index(0, 0), shown, Qt::EditRole));
        // The text from the editor has to be compared in the file's own encoding; as UTF-8 it
        // would have C3 A9 where the name has E9 and look like a new name.
        QVERIFY(list.document.recorder.steps.empty()); // the same name, not a rename to UTF-8
        QVERIFY(list.model.setData(list.model.index(0, 0), QString::fromUtf8("th\xC3\xA9.txt"),
                                   Qt::EditRole));
        QCOMPARE(list.document.recorder.steps.size(), std::size_t(1));
        QCOMPARE(CTestRecorder::Property(list.document.recorder.steps.back(), "File Path"),
                 std::string("/pub/caf\xE9.txt"));
        // The accented letter goes out as the single byte E9, although the editor's text was built
        // from two UTF-8 bytes.
        QCOMPARE(CTestRecorder::Property(list.document.recorder.steps.back(), "Rename To"),
                 std::string("th\xE9.txt"));
    }

    // A right-to-left override cannot pass an ".exe" for a text file: it is shown escaped, the
    // editor starts from that text, and leaving it as it is renames nothing.
    void InvisibleCharactersAreShownEscaped() {
        CListFixture list;
        list.document.AddFile(*list.pub, "evil\xE2\x80\xAEtxt.exe");
        list.Show();
        const QString shown = QStringLiteral("evil\\u202Etxt.exe");
        QCOMPARE(Cell(list.model, 0, 0), shown);
        QCOMPARE(list.model.data(list.model.index(0, 0), Qt::EditRole).toString(), shown);
        QVERIFY(list.model.setData(list.model.index(0, 0), shown, Qt::EditRole));
        QVERIFY(list.document.recorder.steps.empty());
        // An edit keeps the escape as the character it stands for.
        QVERIFY(list.model.setData(list.model.index(0, 0), QStringLiteral("good\\u202Etxt.exe"),
                                   Qt::EditRole));
        QCOMPARE(CTestRecorder::Property(list.document.recorder.steps.back(), "Rename To"),
                 std::string("good\xE2\x80\xAEtxt.exe"));
    }

    void FolderLinkShowsItsTargetsFiles() {
        CListFixture list;
        list.document.AddFile(*list.pub, "target.txt");
        CFTP_FolderBase* link = list.document.Server().AddFolderLink("current", "/pub/");
        link->SetDate(CurrentTime());
        list.document.MakeCurrent(*link);
        list.model.ShowCurrentFolder();
        QCOMPARE(Names(list.model), QStringList({"target.txt"}));
        // The file is added to "pub" and not to the link, so the model has to follow the link when
        // it decides whether a file belongs to the folder shown.
        list.model.FileAdded(list.document.AddFile(*list.pub, "added.txt"));
        list.model.FlushAdded();
        QCOMPARE(Names(list.model), QStringList({"added.txt", "target.txt"}));
    }

    void HundredThousandFiles() {
        // Correctness only: the time to show and sort is bench/file_list_bench.
        constexpr int kFiles = 100000;
        CListFixture list;
        std::mt19937 random(7);
        for (int i = 0; i < kFiles; ++i)
            list.document.AddFile(*list.pub, "file" + std::to_string(i) + ".dat", random() % 100000,
                                  kNoon + static_cast<CTime>(random() % 1000));
        list.Show();
        QCOMPARE(list.model.rowCount(), kFiles);
        QCOMPARE(Cell(list.model, 0, 0), QString("file0.dat"));
        QCOMPARE(Cell(list.model, 1, 0), QString("file1.dat"));
        QCOMPARE(Cell(list.model, 2, 0), QString("file2.dat"));
        QCOMPARE(Cell(list.model, 10, 0), QString("file10.dat"));
        auto sizesSorted = [&](bool descending) {
            std::uint32_t last = descending ? UINT32_MAX : 0;
            for (int row = 0; row < list.model.rowCount(); ++row) {
                const std::uint32_t size = list.model.FileAt(row)->GetSize();
                if (descending ? size > last : size < last)
                    return false;
                last = size;
            }
            return true;
        };
        list.model.SortBy(CFileListModel::kSize);
        QVERIFY(sizesSorted(false));
        list.model.SortBy(CFileListModel::kSize);
        QVERIFY(sizesSorted(true));
        list.model.SortBy(CFileListModel::kType);
        QCOMPARE(list.model.rowCount(), kFiles);
        list.model.SortBy(CFileListModel::kName);
        QCOMPARE(Cell(list.model, kFiles - 1, 0), QString("file99999.dat"));
    }
};

// Returns the number of failed tests, 0 when they all pass.
int RunFileListModelTests(int argc, char** argv) {
    CFileListModelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_list_model_test.moc"
