// solvane's window on the offscreen platform: the hosts file, searches of a fake Archie server,
// the results' order, the clipboard, and files fetched by the real navlo from a real FTP server.

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "archie/window/archie_search_dlg.h"
#include "archie/window/navlo_start.h"
#include "archie/window/results_list.h"
#include "catalogue/sqlite_catalogue.h"
#include "common/string_ids.h"
#include "shell/shared/file_group_source.h"
#include "sitemap/ftp_server.h"
#include "tests/archie/fake_ardp_server.h"
#include "tests/support/ftp_test_servers.h"
#include "tests/support/temp_dir.h"

namespace {

// A file that is not there reads as empty. The retrying checks depend on this: they call it before
// navlo has written the file and get a text that does not match yet.
std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteLocal(const std::string& path, const std::string& text) {
    // Binary mode leaves carriage returns and NUL bytes as given. The stream is a temporary, so
    // the file is flushed and closed at the end of this statement, before a window reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// A reply's lines for one file.
std::string Record(const std::string& name, const std::string& size = "1234 bytes") {
    return "LINK L FILE " + name + " INTERNET-D srv1 ASCII /pub/" + name + " 0 0\n" +
           "LINK-INFO L SIZE ASCII " + size + "\n" +
           "LINK-INFO L LAST-MODIFIED ASCII 19940315120000Z\n";
}

// The row that Record's lines would lead to, for tests that fill the list without a search. A
// `url` of its own points the row at a real FTP server while the server column still reads srv1.
ArchieResult Row(const std::string& name, const std::string& size, const std::string& url = {}) {
    return {name, "srv1", size, {1994, 3, 15}, url.empty() ? "ftp://srv1/pub/" + name : url};
}

// Goes through the rows from top to bottom, so the result shows the order the list has at that
// moment.
std::vector<std::string> Column(const CResultsList* list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
}

// A window whose hosts file is looked for in `folders`; start-up messages land in `messages`.
std::unique_ptr<CArchieSearchDlg> MakeWindow(std::vector<std::string> folders,
                                             QStringList* messages = nullptr,
                                             const std::string& navlo = {},
                                             int replyTimeoutSeconds = 60) {
    // The callback keeps the `messages` pointer for as long as the window lives, so the list has
    // to be declared before the window.
    return std::make_unique<CArchieSearchDlg>(
        CArchieSearchDlg::Options{.hostsFolders = std::move(folders),
                                  .navloPath = navlo,
                                  .showMessage =
                                      [messages](const QString& text) {
                                          if (messages != nullptr)
                                              messages->append(text);
                                      },
                                  .replyTimeoutSeconds = replyTimeoutSeconds});
}

// Sends a search with the window's server box as it stands; the request the server received.
std::optional<ClientDatagram> SearchFor(CArchieSearchDlg& window, CFakeArdpServer& server,
                                        const QString& pattern) {
    window.PatternEdit()->setText(pattern);
    window.SearchButton()->click();
    // Receive blocks without running Qt's event loop, so the request has to leave during the click
    // itself, as it does for a dotted address. The call also makes the window's socket the one
    // that server.Send answers.
    return server.Receive();
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, after initTestCase, which
// runs once. A slot whose name ends in _data supplies the rows for the slot it is named after and
// is not a test itself. A new test needs its slot in this list.
class SolvaneWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hostsFile_data();
    void hostsFile();
    void searchesListDistinctFiles();
    void stopThenSearchHearsTheNewSearchOnly();
    void columnClicksSort();
    void lastModifiedSortsByDate();
    void columnsFitTheirContents();
    void typedServerIsNotCompleted();
    void unfinishedSearchSaysHowItEnded_data();
    void unfinishedSearchSaysHowItEnded();
    void copyUrlsEndsEachWithCrLf();
    void fetchIntoTargetOutlivesTheWindow();
    void navloArguments_data();
    void navloArguments();
    void getFileStartsNavlo();
    void localCatalogueSearchFillsTheList();
    void dragOutFetchesThroughNavlo();
    void closingDuringADragHidesTheWindow();
    void screenshot();

private:
    // navlo's home for the whole run: its settings, and the download folder of Get File.
    CTempDir m_home;
    // The path of the navlo copy that the tests start; empty until initTestCase has made it.
    std::string m_navlo;
};

void SolvaneWindowTest::initTestCase() {
    // navlo as started by the window inherits this environment: a home of its own, and
    // messages on standard error rather than in dialogs.
    qputenv("HOME", QByteArray::fromStdString(m_home.Path().string()));
    // HOME alone would not be enough: where the caller's environment sets XDG_CONFIG_HOME,
    // programs look there for settings and not under the home directory.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_home.File("config")));
    qputenv("OSTRELLO_UNATTENDED", "1");
    std::filesystem::create_directories(m_home.File("bin"));
    m_navlo = m_home.File("bin/navlo");
    // Throws when it fails, so a navlo that was not built shows here and not as a fetch that times
    // out a minute later.
    std::filesystem::copy_file(NAVLO, m_navlo);
}

void SolvaneWindowTest::hostsFile_data() {
    QTest::addColumn<QByteArray>("startUp"); // the start-up directory's file; null: none
    QTest::addColumn<QByteArray>("program"); // the program folder's file; null: none
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<bool>("missing");

    // Null and not just empty: hostsFile writes no file for a null array, while an empty one would
    // give an empty file.
    const QByteArray none;
    QTest::newRow("lines whole, sorted")
        << QByteArray("beta.host\nalpha.host the alpha server\n") << none
        << QStringList{"alpha.host the alpha server", "beta.host"} << false;
    // Blank lines give no entries, and neither a carriage return nor the form feed at the end
    // stays in a server's text.
    QTest::newRow("empty lines and other line ends")
        << QByteArray("\r\n\r\ngamma.host\r\n\nAlpha.host\x0c") << none
        << QStringList{"Alpha.host", "gamma.host"} << false;
    QTest::newRow("last line without a line end")
        << QByteArray("alpha.host\nbeta.host") << none << QStringList{"alpha.host", "beta.host"}
        << false;
    // The 22 bytes are 11 for the first line, 1 for the NUL and 10 for the last line; without the
    // length the array would end at the NUL. Such a file yields no servers, not even alpha.host,
    // but it counts as found, so no message appears.
    QTest::newRow("a NUL byte") << QByteArray("alpha.host\n\0beta.host\n", 22) << none
                                << QStringList{} << false;
    QTest::newRow("the program folder's")
        << none << QByteArray("gamma.host\n") << QStringList{"gamma.host"} << false;
    // The first folder that has a file decides. The lists of the two are not merged.
    QTest::newRow("the start-up directory's first")
        << QByteArray("alpha.host\n") << QByteArray("gamma.host\n") << QStringList{"alpha.host"}
        << false;
    QTest::newRow("none") << none << none << QStringList{} << true;
}

void SolvaneWindowTest::hostsFile() {
    QFETCH(QByteArray, startUp);
    QFETCH(QByteArray, program);
    QFETCH(QStringList, servers);
    QFETCH(bool, missing);
    CTempDir startUpDir;
    CTempDir programDir;
    if (!startUp.isNull())
        WriteLocal(startUpDir.File("archie hosts"), startUp.toStdString());
    if (!program.isNull())
        WriteLocal(programDir.File("archie hosts"), program.toStdString());

    QStringList messages;
    // The order of the folders is the order of looking: the start-up directory before the
    // program's.
    auto window = MakeWindow({startUpDir.Path().string(), programDir.Path().string()}, &messages);
    QStringList shown;
    for (int i = 0; i < window->ServerBox()->count(); ++i)
        shown << window->ServerBox()->itemText(i);
    QCOMPARE(shown, servers);
    QCOMPARE(window->ServerBox()->currentText(), QString()); // none chosen for the user
    QCOMPARE(messages, missing ? QStringList{"The Archie Hosts file is not in the start-up "
                                             "directory"}
                               : QStringList{});
    // With no rows there is nothing to fetch, clear or copy.
    QVERIFY(!window->GetFileButton()->isEnabled());
    QVERIFY(!window->ClearButton()->isEnabled());
    QVERIFY(!window->CopyButton()->isEnabled());
}

// Rows accumulate across searches, one per URL, until Clear Results; the search button reads
// Stop while a search runs; the chosen server line's first word is the host searched.
void SolvaneWindowTest::searchesListDistinctFiles() {
    CFakeArdpServer server;
    CTempDir folder;
    // The words after the address are a description. The search has to leave them out or it would
    // not reach this server.
    WriteLocal(folder.File("archie hosts"), server.Server() + " the test server\n");
    auto window = MakeWindow({folder.Path().string()});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Needed because the window chooses no server by itself.
    window->ServerBox()->setCurrentIndex(0);
    // Search by the button, or by Enter in the pattern or the server box.
    QWidget* const enterIn[] = {nullptr, window->PatternEdit(), window->ServerBox()->lineEdit()};
    // Counts the calls of `search` and so picks how each one starts: the first by the button, the
    // second by Enter in the pattern box, the third by Enter in the server box.
    int searches = 0;
    // One search from start to completion. A failing QVERIFY or QCOMPARE in here returns from the
    // lambda and not from the test, which is why the test asks currentTestFailed after each call
    // and stops there.
    const auto search = [&](const std::string& pattern, int mode, const std::string& reply,
                            const char* letter) {
        window->PatternEdit()->setText(QString::fromStdString(pattern));
        window->ModeGroup()->button(mode)->setChecked(true);
        if (QWidget* field = enterIn[searches++ % 3])
            QTest::keyClick(field, Qt::Key_Return);
        else
            window->SearchButton()->click();
        const auto request = server.Receive();
        QVERIFY(request.has_value());
        // The letter shows that the checked button reached the request: 0 gives S, 2 gives E and 3
        // gives R.
        QVERIFY(request->Payload().find(std::string("MATCH(100,0,") + letter + ")/" + pattern +
                                        "\n") != std::string::npos);
        // Checked before the reply goes out, because completion turns the button back to Search
        // and replaces the status.
        QCOMPARE(window->SearchButton()->text(), QString("Stop"));
        QCOMPARE(window->StatusLine()->text(), QString("Waiting for a Response"));
        server.Send(
            ArdpPacket{.id = request->Id(), .sequence = 1, .total = 1, .text = reply}.Bytes());
        // The window reads the reply in the event loop, which QTRY_COMPARE runs while it waits.
        QTRY_COMPARE(window->SearchButton()->text(), QString("Search"));
        QCOMPARE(window->StatusLine()->text(), QString("Request Completed SuccessFully"));
    };
    CResultsList* list = window->Results();

    search("emacs", 0, Record("a") + Record("b"), "S");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Column(list, CResultsList::kUrl),
             (std::vector<std::string>{"ftp://srv1/pub/a", "ftp://srv1/pub/b"}));
    QCOMPARE(window->CountLine()->text(), QString("2 Distinct Files Found"));
    QVERIFY(window->GetFileButton()->isEnabled());
    QVERIFY(window->ClearButton()->isEnabled());
    QVERIFY(window->CopyButton()->isEnabled());
    const QTreeWidgetItem* first = list->topLevelItem(0);
    QCOMPARE(first->text(CResultsList::kName), QString("a"));
    QCOMPARE(first->text(CResultsList::kServer), QString("srv1"));
    QCOMPARE(first->text(CResultsList::kSize), QString("1234 bytes"));
    // The record's 19940315120000Z is shown with the day first and a year of two digits.
    QCOMPARE(first->text(CResultsList::kModified), QString("15/03/94"));
    QVERIFY(!first->icon(CResultsList::kName).isNull());

    search("vi", 2, Record("a") + Record("c"), "E");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Column(list, CResultsList::kName), (std::vector<std::string>{"a", "b", "c"}));
    // "a" came in both replies but is listed once, so "c" gets key 3 and not 4.
    QCOMPARE(CResultsList::SortKey(list->topLevelItem(2)), 3);
    QCOMPARE(window->CountLine()->text(), QString("3 Distinct Files Found"));

    // Clearing also forgets the URLs: the next search finds "a" and lists it again, counted from
    // 1.
    window->ClearButton()->click();
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(window->CountLine()->text(), QString());
    QVERIFY(!window->GetFileButton()->isEnabled());
    QVERIFY(!window->ClearButton()->isEnabled());
    QVERIFY(!window->CopyButton()->isEnabled());

    search("emacs", 3, Record("a"), "R");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(Column(list, CResultsList::kName), std::vector<std::string>{"a"});
    QCOMPARE(window->CountLine()->text(), QString("1 Distinct Files Found"));
}

// Stop at once followed by Search: the first search's late reply is not listed, and the
// second's is, once.
void SolvaneWindowTest::stopThenSearchHearsTheNewSearchOnly() {
    CFakeArdpServer server;
    auto window = MakeWindow({});
    // There is no hosts file here, so the address is put into the box's edit field.
    window->ServerBox()->setEditText(QString::fromStdString(server.Server()));
    window->PatternEdit()->setText("x");
    window->SearchButton()->click();
    const auto first = server.Receive();
    QVERIFY(first.has_value());
    // The same button now stops the search. The effect is checked straight away, so stopping may
    // not depend on a later event.
    window->SearchButton()->click();
    QCOMPARE(window->SearchButton()->text(), QString("Search"));
    QCOMPARE(window->StatusLine()->text(), QString("Search stopped"));
    window->SearchButton()->click();
    const auto second = server.Receive();
    QVERIFY(second.has_value());
    // With equal ids the two replies below would look alike to the window.
    QVERIFY(first->Id() != second->Id());
    // Both replies go to the sender of the second request, the old one first, so the window meets
    // it while the second search is still waiting.
    server.Send(
        ArdpPacket{.id = first->Id(), .sequence = 1, .total = 1, .text = Record("old")}.Bytes());
    server.Send(
        ArdpPacket{.id = second->Id(), .sequence = 1, .total = 1, .text = Record("new")}.Bytes());
    QTRY_COMPARE(window->SearchButton()->text(), QString("Search"));
    // Lets events that are still queued run, so that a row from the old reply would be in the list
    // before it is checked.
    QTest::qWait(0);
    QCOMPARE(Column(window->Results(), CResultsList::kName), std::vector<std::string>{"new"});

    // A pattern that would add lines to the request is not sent.
    window->PatternEdit()->setText("x\nLIST");
    window->SearchButton()->click();
    // The button reads Search again without any reply, so the refusal happens within the click.
    QCOMPARE(window->SearchButton()->text(), QString("Search"));
    QCOMPARE(window->StatusLine()->text(),
             QString("The search pattern may not hold control characters"));
    // Here silence is the pass, and it costs the full 100 ms.
    QVERIFY(!server.Receive(100).has_value());
}

// Clicks on a heading: ascending, descending, ascending; sizes by number, names in any case.
void SolvaneWindowTest::columnClicksSort() {
    auto window = MakeWindow({});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    CResultsList* list = window->Results();
    // The sizes are chosen so that text order and number order differ: as text "10000" comes
    // before "1234 bytes" and that before "900". The last size does not fit in 64 bits, so a
    // conversion to a built-in integer would not order it.
    list->AddResult(Row("readme", "10000"), 1, QIcon());
    list->AddResult(Row("README", "900"), 2, QIcon());
    list->AddResult(Row("a.tar", "1234 bytes"), 3, QIcon());
    list->AddResult(Row("huge", "99999999999999999999999"), 4, QIcon());
    QHeaderView* header = list->header();
    // Mouse events of a header go to its viewport. The section's position is asked for at each
    // click, so the spot stays right when the list is scrolled or a column has changed its width.
    const auto click = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    using Names = std::vector<std::string>;

    // By number: 900, 1234, 10000 and the huge one.
    click(CResultsList::kSize);
    QCOMPARE(Column(list, CResultsList::kName), (Names{"README", "a.tar", "readme", "huge"}));
    click(CResultsList::kSize);
    QCOMPARE(Column(list, CResultsList::kName), (Names{"huge", "readme", "a.tar", "README"}));
    click(CResultsList::kSize);
    QCOMPARE(Column(list, CResultsList::kName), (Names{"README", "a.tar", "readme", "huge"}));

    // readme and README are equal: they keep the order they had.
    click(CResultsList::kName);
    QCOMPARE(Column(list, CResultsList::kName), (Names{"a.tar", "huge", "README", "readme"}));
    click(CResultsList::kName);
    // Not the ascending list turned round: that would put readme before README. The two keep their
    // order in both directions, so the sort has to be stable each way.
    QCOMPARE(Column(list, CResultsList::kName), (Names{"README", "readme", "huge", "a.tar"}));
    QVERIFY(!list->LastSortAscending());
    // Another column starts ascending again.
    click(CResultsList::kSize);
    // The last click on a name was descending, so a direction carried over from it would show
    // here.
    QVERIFY(list->LastSortAscending());
    QCOMPARE(Column(list, CResultsList::kName), (Names{"README", "a.tar", "readme", "huge"}));

    // A row found later goes after the rows there are.
    list->AddResult(Row("b", "1"), 5, QIcon());
    // With size 1 this row would come first if adding a row sorted the list again.
    QCOMPARE(Column(list, CResultsList::kName).back(), std::string("b"));
}

// The shown date has a two-digit year; the order is the dates', both ways.
void SolvaneWindowTest::lastModifiedSortsByDate() {
    auto window = MakeWindow({});
    CResultsList* list = window->Results();
    // The position gives the row its name: f0 is 2 January 2005 and f4 is 1 January 1970.
    const ArchieDate dates[] = {
        {2005, 1, 2}, {1994, 3, 15}, {2005, 1, 1}, {1999, 12, 31}, {1970, 1, 1}};
    for (int i = 0; i < 5; ++i) {
        ArchieResult row = Row("f" + std::to_string(i), "1");
        row.modified = dates[i];
        list->AddResult(row, i + 1, QIcon());
    }
    using Texts = std::vector<std::string>;
    list->SortByColumn(CResultsList::kModified);
    // As text "01/01/05" would be near the top; by date 1970 comes first and 2005 last.
    QCOMPARE(Column(list, CResultsList::kModified),
             (Texts{"01/01/70", "15/03/94", "31/12/99", "01/01/05", "02/01/05"}));
    // A second call for the same column turns the order round, as a second click on its heading
    // does.
    list->SortByColumn(CResultsList::kModified);
    QCOMPARE(Column(list, CResultsList::kModified),
             (Texts{"02/01/05", "01/01/05", "31/12/99", "15/03/94", "01/01/70"}));
    // The names show that whole rows moved: f0 and f2 are the two days of January 2005, the later
    // one first.
    QCOMPARE(Column(list, CResultsList::kName), (Texts{"f0", "f2", "f3", "f1", "f4"}));
}

// One reply's rows fit the columns once they are listed: every text shows whole, but a long
// name or URL, whose column is capped and whose cell's tool tip holds it.
void SolvaneWindowTest::columnsFitTheirContents() {
    CFakeArdpServer server;
    auto window = MakeWindow({});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    CResultsList* list = window->Results();
    // The width before any row is listed, used below to tell when the columns have been fitted.
    const int serverWidth = list->columnWidth(CResultsList::kServer);
    window->ServerBox()->setEditText(QString::fromStdString(server.Server()));
    const auto request = SearchFor(*window, server, "x");
    QVERIFY(request.has_value());
    const std::string longName(120, 'n');
    const std::string longHost = "a-rather-long-archive-host-name.example.org";
    const std::string wideSize = "109138130000 bytes";
    // Three rows for three needs: a short one, one with a name of 120 letters and a wide size, and
    // one with a long host and a long path. The last is written out by hand because Record has
    // srv1 fixed.
    std::string reply = Record("a", "1") + Record(longName, wideSize);
    reply += "LINK L FILE b INTERNET-D " + longHost + " ASCII /pub/" + std::string(150, 'p') +
             "/b 0 0\nLINK-INFO L SIZE ASCII 7\nLINK-INFO L LAST-MODIFIED ASCII 20011231000000Z\n";
    // Fitted row by row, the server column would change twice: for srv1, then the long host.
    QSignalSpy resizes(list->header(), &QHeaderView::sectionResized);
    // All three rows travel in one packet, so they are listed together and the columns can be
    // fitted once for the whole reply.
    server.Send(ArdpPacket{.id = request->Id(), .sequence = 1, .total = 1, .text = reply}.Bytes());
    QTRY_COMPARE(window->SearchButton()->text(), QString("Search"));
    QCOMPARE(list->topLevelItemCount(), 3);
    // Fitting follows the listing of the rows on a later event, so the new width is waited for and
    // not expected at once.
    QTRY_VERIFY(list->columnWidth(CResultsList::kServer) != serverWidth);
    // The first argument of sectionResized is the column. One signal for the server column means
    // that it went straight to the width of the long host, without a stop at srv1.
    QCOMPARE(std::count_if(resizes.begin(), resizes.end(),
                           [](const QList<QVariant>& args) {
                               return args.at(0).toInt() == CResultsList::kServer;
                           }),
             1);

    const QFontMetrics metrics = list->fontMetrics();
    // True when the heading and each cell of the column, with its icon if it has one, are narrower
    // than the column. Equal does not count, as the cells are drawn with a margin. The heading is
    // measured in the header's own font, which may differ from the list's.
    const auto fits = [&](int column) {
        int widest =
            list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(column));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            const int icon = row->icon(column).isNull() ? 0 : list->iconSize().width();
            widest = std::max(widest, metrics.horizontalAdvance(row->text(column)) + icon);
        }
        return widest < list->columnWidth(column);
    };
    for (const int column : {CResultsList::kServer, CResultsList::kSize, CResultsList::kModified})
        QVERIFY2(fits(column), qPrintable(list->headerItem()->text(column)));
    // The long host has 43 characters, so 80 times the width of an "x" is a loose upper bound: the
    // column is fitted to its text and not just made very wide.
    QVERIFY(list->columnWidth(CResultsList::kServer) < metrics.horizontalAdvance("x") * 80);
    // The capped columns lie between two bounds: wider than a short URL, yet narrower than the
    // visible part of the list, so a single column cannot fill the view.
    for (const int column : {CResultsList::kName, CResultsList::kUrl}) {
        QVERIFY(!fits(column));
        QVERIFY(list->columnWidth(column) > metrics.horizontalAdvance("ftp://srv1/pub/a"));
        QVERIFY(list->columnWidth(column) < list->viewport()->width());
    }
    // The rows stand in the order of the reply, as nothing has sorted them; number 1 is the long
    // name.
    const QTreeWidgetItem* wide = list->topLevelItem(1);
    QCOMPARE(wide->toolTip(CResultsList::kName), QString::fromStdString(longName));
    QCOMPARE(wide->toolTip(CResultsList::kUrl),
             QString::fromStdString("ftp://srv1/pub/" + longName));
    // Wider than the list, the columns can be scrolled to.
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
    // The test checks only that the picture could be saved, so its folder has to exist and be
    // writable.
    QVERIFY(window->grab().save(SCREENSHOT_DIR "/solvane_columns_fitted.png"));
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    QVERIFY(window->grab().save(SCREENSHOT_DIR "/solvane_columns_fitted_right.png"));

    // Cleared and filled again with short texts, the columns narrow to them.
    const int nameWidth = list->columnWidth(CResultsList::kName);
    window->ClearButton()->click();
    const auto again = SearchFor(*window, server, "y");
    QVERIFY(again.has_value());
    server.Send(
        ArdpPacket{.id = again->Id(), .sequence = 1, .total = 1, .text = Record("c")}.Bytes());
    QTRY_COMPARE(list->topLevelItemCount(), 1);
    // Waited for as above, because the row is in the list before its columns are fitted.
    QTRY_VERIFY(list->columnWidth(CResultsList::kName) < nameWidth);
    QVERIFY(fits(CResultsList::kName));
    QVERIFY(fits(CResultsList::kUrl));
}

// A host typed that begins a listed server's line is searched as typed, not completed into the
// listed one.
void SolvaneWindowTest::typedServerIsNotCompleted() {
    CFakeArdpServer server;
    CTempDir folder;
    // Both begin with the typed text and name another port (or none that is valid).
    WriteLocal(folder.File("archie hosts"),
               server.Server() + "0\n" + server.Server() + "1 another server\n");
    // If the server had port 40000, the listed lines would name 400000 and 400001, and a port ends
    // at 65535. With a shorter port number they could be valid, but they would still be other
    // ports.
    auto window = MakeWindow({folder.Path().string()});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QLineEdit* typed = window->ServerBox()->lineEdit();
    typed->setFocus();
    // Typed key by key because completion reacts to keystrokes; setEditText would pass it by and
    // prove nothing.
    QTest::keyClicks(typed, QString::fromStdString(server.Server()));
    QCOMPARE(window->ServerBox()->currentText(), QString::fromStdString(server.Server()));
    window->PatternEdit()->setText("x");
    QTest::keyClick(typed, Qt::Key_Return);
    // A request that arrives here is the proof: a text completed to a listed line would name
    // another port.
    const auto request = server.Receive();
    QVERIFY(request.has_value());
    QCOMPARE(window->ServerBox()->currentText(), QString::fromStdString(server.Server()));
    server.Send(
        ArdpPacket{.id = request->Id(), .sequence = 1, .total = 1, .text = Record("a")}.Bytes());
    QTRY_COMPARE(window->StatusLine()->text(), QString("Request Completed SuccessFully"));
}

void SolvaneWindowTest::unfinishedSearchSaysHowItEnded_data() {
    QTest::addColumn<bool>("stop");      // Stop pressed, else the reply timeout runs out
    QTest::addColumn<int>("serverWait"); // a control packet's wait estimate; -1: none sent
    QTest::addColumn<QString>("said");   // %1: the server
    QTest::newRow("stopped") << true << -1 << "Search stopped";
    // The 2 seconds are the timeout that the test gives the window, and the 3 of the next row are
    // the server's wait of 1 added to it. These numbers have to change together.
    QTest::newRow("timed out") << false << -1 << "No complete reply came from %1 within 2 seconds";
    // The server's word that it is still at work gives it its estimate and the timeout again.
    QTest::newRow("timed out after the server's wait")
        << false << 1 << "No complete reply came from %1 within 3 seconds";
}

// A search stopped, or without its whole reply in time, says so; the rows that came stay.
void SolvaneWindowTest::unfinishedSearchSaysHowItEnded() {
    QFETCH(bool, stop);
    QFETCH(int, serverWait);
    QFETCH(QString, said);
    CFakeArdpServer server;
    // A minute when Stop is pressed, so that the timeout cannot end the search first. Otherwise 2
    // seconds, which keep the run short and appear in the message.
    auto window = MakeWindow({}, nullptr, {}, stop ? 60 : 2);
    // The words after the address test the message as well: it names the address alone.
    window->ServerBox()->setEditText(QString::fromStdString(server.Server() + " the server"));
    const auto request = SearchFor(*window, server, "x");
    QVERIFY(request.has_value());
    // Packet 1 of 2. Its row is listed at once, but the search cannot complete because the second
    // packet is never sent.
    server.Send(
        ArdpPacket{.id = request->Id(), .sequence = 1, .total = 2, .text = Record("a")}.Bytes());
    QTRY_COMPARE(window->Results()->topLevelItemCount(), 1);
    // Sequence 0 makes this a control packet, which adds no row. Its status is waited for, so the
    // estimate has been taken in before the end of the search is checked.
    if (serverWait >= 0) {
        server.Send(ArdpPacket{
            .id = request->Id(), .sequence = 0, .wait = static_cast<std::uint16_t>(serverWait)}
                        .Bytes());
        QTRY_COMPARE(window->StatusLine()->text(), QString("Your Request is Being Processed"));
    }
    QCOMPARE(window->SearchButton()->text(), QString("Stop"));
    if (stop)
        window->SearchButton()->click();
    // The usual limit of 5 seconds would leave little room beyond the 3 of the longest row on a
    // busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(window->StatusLine()->text(),
                              said.arg(QString::fromStdString(server.Server())), 20000);
    QCOMPARE(window->SearchButton()->text(), QString("Search"));
    // The row of the unfinished reply is still listed and counted.
    QCOMPARE(Column(window->Results(), CResultsList::kName), std::vector<std::string>{"a"});
    QCOMPARE(window->CountLine()->text(), QString("1 Distinct Files Found"));
}

void SolvaneWindowTest::copyUrlsEndsEachWithCrLf() {
    auto window = MakeWindow({});
    window->Results()->AddResult(Row("a", "1", "u1"), 1, QIcon());
    window->Results()->AddResult(Row("b", "2", "u2"), 2, QIcon());
    // A known text first, so that a CopyUrls that did nothing would leave "before" and fail,
    // whatever an earlier test had put on the clipboard.
    QApplication::clipboard()->setText("before");
    // No row has been selected, so copying takes the whole list.
    window->CopyUrls();
    QCOMPARE(QApplication::clipboard()->text(), QString("u1\r\nu2\r\n"));
}

void SolvaneWindowTest::navloArguments_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<QStringList>("arguments");

    const QString url = "ftp://srv1/pub/a.tar";
    // The number is kept and the unit dropped: "1234 bytes" becomes "size:1234".
    QTest::newRow("size with a unit")
        << url << "1234 bytes" << QString() << QStringList{"-get", url, "size:1234"};
    QTest::newRow("leading blanks")
        << url << " \t1234" << QString() << QStringList{"-get", url, "size:1234"};
    // Without a number the argument is still passed, with nothing after the colon, so navlo gets
    // the same arguments in the same places.
    QTest::newRow("no size") << url << "" << QString() << QStringList{"-get", url, "size:"};
    // A local path adds a fourth argument; when it is empty no "as:" is passed at all.
    QTest::newRow("with a local path")
        << url << "7"
        << "/tmp/x/a.tar" << QStringList{"-get", url, "size:7", "as:/tmp/x/a.tar"};
    // The address and the size come from a server: a blank in them is refused or cut, never
    // passed on where a server could slip in an "as:" of its own.
    QTest::newRow("tab after the size")
        << url << "1234\tas:/home/u/.profile" << QString() << QStringList{"-get", url, "size:1234"};
    // An empty list is the refusal. The URL is refused whole where the size is cut, since a URL
    // cut at the tab would name another file.
    QTest::newRow("tab in the URL") << "ftp://srv1/pub/a\tas:/home/u/.profile"
                                    << "1" << QString() << QStringList{};
    // A plain space is allowed here, because the path is a single element of the list and is not
    // split again.
    QTest::newRow("space in the local path")
        << url << "1"
        << "/tmp/a b" << QStringList{"-get", url, "size:1", "as:/tmp/a b"};
    // A line end is refused even in the local path, where the space of the row above passes.
    QTest::newRow("line end in the local path") << url << "1"
                                                << "/tmp/a\nb" << QStringList{};
}

void SolvaneWindowTest::navloArguments() {
    QFETCH(QString, url);
    QFETCH(QString, sizeText);
    QFETCH(QString, localPath);
    QFETCH(QStringList, arguments);
    // The size text goes through SizeArgument first, so the expected lists cover the two functions
    // together. No navlo is started.
    QCOMPARE(NavloGetArguments(url.toStdString(), SizeArgument(sizeText.toStdString()),
                               localPath.toStdString()),
             arguments);
}

// Get File starts navlo hidden, which fetches the file into its download folder and ends.
void SolvaneWindowTest::getFileStartsNavlo() {
    // Unavailable gives the reason why the FTP server cannot run and an empty text when it can.
    // The test is then skipped, not failed, on a machine without it.
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        QSKIP(why.c_str());
    CPyftpdlibServer server;
    const std::string contents(100000, 'g');
    server.PutFile("/pub/tool.bin", contents);
    auto window = MakeWindow({}, nullptr, m_navlo);
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/pub/tool.bin";
    // The fetch goes by the URL, which carries the server's port. The srv1 in the server column is
    // only shown.
    window->Results()->AddResult(Row("tool.bin", "100000 bytes", url), 1, QIcon());

    window->GetFileButton()->click(); // no row selected: nothing
    window->Results()->setCurrentItem(window->Results()->topLevelItem(0));
    window->GetFileButton()->click();
    // The folder lies under m_home because navlo inherits the HOME that initTestCase sets.
    const std::string arrived = m_home.File("Downloads/Ostrello FTP/tool.bin");
    // A file that is only partly written does not match either, so this waits until the 100000
    // bytes are there. The minute allows for navlo to start, connect and fetch.
    QTRY_VERIFY_WITH_TIMEOUT(ReadLocal(arrived) == contents, 60000);
}

// "Local catalogue" in the server box searches the catalogue instead of an Archie server, by
// Find's rules; its rows are files of the site maps, and Get File fetches one through navlo.
void SolvaneWindowTest::localCatalogueSearchFillsTheList() {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        QSKIP(why.c_str());
    CPyftpdlibServer server;
    const std::string contents(50000, 'c');
    server.PutFile("/pub/plotter.zip", contents);
    CTempDir folder;
    const std::string file = folder.File("catalogue.sqlite");
    {
        // Fills the catalogue in a block of its own, so that it is closed before the window opens
        // the file. The address and port set here are the ones that later appear in the rows and
        // their URLs.
        CFTP_Server map;
        map.Settings().address = "127.0.0.1";
        map.Settings().port = server.Port();
        CFTP_FolderBase* pub = map.AddFolder("pub", 0);
        CFTP_FileBase* plotter = pub->AddFile("plotter.zip");
        plotter->SetSize(static_cast<std::int64_t>(contents.size()));
        // Noon UTC on that day.
        plotter->SetDate(763732800); // 1994-03-15
        // Two entries that have to stay out of the results: "readme.txt" does not match "plot*",
        // and the folder "plots" matches but is not a file.
        pub->AddFile("readme.txt");
        pub->AddFolder("plots", 0);
        std::string error;
        std::unique_ptr<CSqliteCatalogue> catalogue = CSqliteCatalogue::Open(file, error);
        QVERIFY2(catalogue && catalogue->SaveSiteMap(map, ""), error.c_str());
    }
    QStringList messages;
    // Built directly because MakeWindow has no parameter for catalogues.
    CArchieSearchDlg window(CArchieSearchDlg::Options{
        .hostsFolders = {},
        .navloPath = m_navlo,
        .showMessage = [&messages](const QString& text) { messages.append(text); },
        .replyTimeoutSeconds = 60,
        .catalogues = {{IDS_CATALOGUE_LOCAL, [file](std::string& error) {
                            return std::unique_ptr<CCatalogue>(CSqliteCatalogue::Open(file, error));
                        }}}});
    // The catalogue is offered even though there are no hosts folders to read, and like a server
    // it is not chosen by itself.
    QCOMPARE(window.ServerBox()->itemText(0), QStringLiteral("Local catalogue"));
    QCOMPARE(window.ServerBox()->currentText(), QString());

    window.ServerBox()->setCurrentIndex(0);
    window.PatternEdit()->setText(QStringLiteral("plot*"));
    window.SearchButton()->click();
    // The catalogue is searched within the click, so the rows below are checked without waiting.
    QVERIFY(!window.Query().IsSearching()); // no Archie request
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    const std::string url = "ftp://" + host + "/pub/plotter.zip";
    QCOMPARE(Column(window.Results(), CResultsList::kName),
             std::vector<std::string>{"plotter.zip"});
    QCOMPARE(Column(window.Results(), CResultsList::kServer), std::vector<std::string>{host});
    QCOMPARE(CResultsList::Url(window.Results()->topLevelItem(0)), url);
    // Digits alone, without the unit that an Archie server may add.
    QCOMPARE(CResultsList::SizeText(window.Results()->topLevelItem(0)),
             std::to_string(contents.size()));
    QCOMPARE(window.StatusLine()->text(), QStringLiteral("1 Files Found"));
    QVERIFY(window.CopyButton()->isEnabled());

    window.Results()->setCurrentItem(window.Results()->topLevelItem(0));
    window.GetFileButton()->click();
    const std::string arrived = m_home.File("Downloads/Ostrello FTP/plotter.zip");
    QTRY_VERIFY_WITH_TIMEOUT(ReadLocal(arrived) == contents, 60000);

    // A pattern with no match empties the list; a catalogue that cannot be opened says so.
    window.PatternEdit()->setText(QStringLiteral("*.rar"));
    window.SearchButton()->click();
    QCOMPARE(window.Results()->topLevelItemCount(), 0);
    QCOMPARE(window.StatusLine()->text(), QStringLiteral("0 Files Found"));
    // The window has to open the catalogue anew for this search to notice. SQLite cannot open a
    // folder as a database, so the search fails where the earlier ones worked.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file); // a folder where the file was
    window.PatternEdit()->setText(QStringLiteral("plot*"));
    window.SearchButton()->click();
    QCOMPARE(window.Results()->topLevelItemCount(), 0);
    // Only the beginning is compared, because the rest is the error text that came from opening
    // the file.
    QVERIFY(
        window.StatusLine()->text().startsWith(QStringLiteral("The catalogue cannot be opened: ")));
    QVERIFY(messages.isEmpty() || messages.size() == 1); // only the missing hosts file, if any
}

// A drag's files are fetched by a hidden navlo each when the drop target asks for them; a
// fetch that navlo reports as failed delivers no file.
void SolvaneWindowTest::dragOutFetchesThroughNavlo() {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        QSKIP(why.c_str());
    CPyftpdlibServer server;
    const std::string contents(30000, 'd');
    server.PutFile("/pub/data.bin", contents);
    auto window = MakeWindow({}, nullptr, m_navlo);
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/pub/";
    CResultsList* list = window->Results();
    list->AddResult(Row("data.bin", "30000", base + "data.bin"), 1, QIcon());
    // This file is not put on the server, so its fetch is bound to fail.
    list->AddResult(Row("gone.bin", "500", base + "gone.bin"), 2, QIcon());

    QVERIFY(window->MakeDragData() == nullptr); // nothing selected
    list->setCurrentItem(list->topLevelItem(0));
    std::unique_ptr<CFileGroupSource> data = window->MakeDragData();
    QVERIFY(data != nullptr);
    QCOMPARE(data->FileCount(), std::size_t{1});
    // Asking for the URI list is what makes navlo fetch the file, and the answer comes when the
    // file is complete: its contents are compared below without a retry.
    const QList<QByteArray> uris = data->data("text/uri-list").split('\n');
    QVERIFY(!uris.isEmpty());
    // A URI list ends its lines with CR LF. Splitting at the LF leaves the CR on the address, and
    // trimmed() takes it off.
    const QString local = QUrl::fromEncoded(uris.first().trimmed()).toLocalFile();
    QVERIFY(local.endsWith("/data.bin"));
    QCOMPARE(ReadLocal(local.toStdString()), contents);
    // As plain text the drag gives the FTP address and not the path of the local copy.
    QCOMPARE(data->data("text/plain"), QByteArray(base.c_str()) + "data.bin\n");

    list->setCurrentItem(list->topLevelItem(1));
    data = window->MakeDragData();
    // The failed fetch leaves the list empty, so the drop target is not handed a path to a file
    // that does not exist.
    QCOMPARE(data->data("text/uri-list"), QByteArray());
}

// A file fetched into a place the drop target chose (direct save) is left to its navlo: the
// fetch goes on, and completes, after the window and its fetcher are gone.
void SolvaneWindowTest::fetchIntoTargetOutlivesTheWindow() {
    if (const std::string why = CPyftpdlibServer::Unavailable(); !why.empty())
        QSKIP(why.c_str());
    CPyftpdlibServer server;
    const std::string contents(200000, 'x');
    server.PutFile("/pub/saved.bin", contents);
    auto window = MakeWindow({}, nullptr, m_navlo);
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/pub/";
    window->Results()->AddResult(Row("saved.bin", "200000", base + "saved.bin"), 1, QIcon());
    window->Results()->setCurrentItem(window->Results()->topLevelItem(0));
    // A drag carries what is selected at this moment, so the row is made current first.
    std::unique_ptr<CFileGroupSource> data = window->MakeDragData();
    QVERIFY(data != nullptr);
    const std::string target = m_home.File("chosen.bin");
    // True means that the fetch has started, not that it is done. The two resets below may
    // therefore come while navlo is still at work.
    QVERIFY(data->Item(0)->StartInto(target));
    // The drag's data goes first and the window after it. From then on only the navlo process is
    // left to finish the file.
    data.reset();
    window.reset();
    // ReadLocal gives an empty or partial text until navlo has finished, so the comparison is
    // repeated for up to a minute.
    QTRY_COMPARE_WITH_TIMEOUT(ReadLocal(target), contents, 60000);
}

void SolvaneWindowTest::closingDuringADragHidesTheWindow() {
    auto window = MakeWindow({});
    bool finished = false;
    connect(window.get(), &CArchieSearchDlg::Finished, this, [&finished] { finished = true; });
    window->show();
    // Both flags start at the value that fails its check, so the test cannot pass when
    // HoldOpenDuring does not run the function.
    bool hiddenDuring = false;
    bool finishedDuring = true;
    window->HoldOpenDuring([&] {
        // Escape closes the window. While it is held open it may only hide, because the drag
        // inside still uses it.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        hiddenDuring = window->isHidden();
        finishedDuring = finished;
    });
    QVERIFY(hiddenDuring);
    QVERIFY(!finishedDuring);
    // No event loop runs after HoldOpenDuring returns, so the delayed Finished has to be sent
    // before it does.
    QVERIFY(finished);

    // Without a drag nothing holds the window, and close() reports Finished before it returns.
    auto other = MakeWindow({});
    bool otherFinished = false;
    connect(other.get(), &CArchieSearchDlg::Finished, this,
            [&otherFinished] { otherFinished = true; });
    other->show();
    QVERIFY(other->close());
    QVERIFY(otherFinished);
}

void SolvaneWindowTest::screenshot() {
    CFakeArdpServer server;
    CTempDir folder;
    WriteLocal(folder.File("archie hosts"), server.Server() + " Example Archie server\n");
    auto window = MakeWindow({folder.Path().string()});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->PatternEdit()->setText("emacs");
    window->ServerBox()->setCurrentIndex(0);
    window->SearchButton()->click();
    const auto request = server.Receive();
    QVERIFY(request.has_value());
    // The third record leaves its size to Record's default, and the whole reply fits in one
    // packet.
    server.Send(ArdpPacket{.id = request->Id(),
                           .sequence = 1,
                           .total = 1,
                           .text = Record("emacs-19.28.tar.gz", "10913813 bytes") +
                                   Record("emacs.txt", "2048 bytes") + Record("emacs-faq")}
                    .Bytes());
    QTRY_COMPARE(window->Results()->topLevelItemCount(), 3);
    QCoreApplication::processEvents(); // the columns are fitted once the rows are in
    // Makes the picture show a selected row among unselected ones.
    window->Results()->setCurrentItem(window->Results()->topLevelItem(1));
    QVERIFY(window->grab().save(SCREENSHOT_DIR "/solvane_window.png"));
}

int main(int argc, char** argv) {
    // Set before any window exists, so that the paths Qt gives out lie in test folders and not
    // among the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // Built after the QApplication and destroyed before it, as its tests create widgets and use
    // the clipboard.
    SolvaneWindowTest test;
    // The number of failed checks becomes the exit code, so 0 means that the run passed.
    return QTest::qExec(&test, argc, argv);
}

#include "solvane_window_test.moc"
