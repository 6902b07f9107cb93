// The application shell: start-up (the first start, the last project remembered in "support.nif"
// read, written back and not writable, projects that cannot be opened), Open and New, the to-do
// notes, window placement, the about window and leaving the program. Every menu command and
// options-panel button opens its window, every caption shows whole in the font in use, and every
// window carries the program's icon; another project opened unloads the windows that show rows
// of the one that was open. A shared project is opened by the window that builds its address,
// named in the caption and the settings file without its password, and backed up beside them.
#include "app/form.h"
#include "app/frmopenshared.h"
#include "app/frmsplash.h"
#include "app/projectsafety.h"
#include "app/settingsfile.h"
#include "db/backups.h"
#include "db/sharedqueries.h"
#include "editors/frmaddauthor.h"
#include "meetings/frmmeeting.h"
#include "paper/frmviewpaper.h"
#include "reports/frmreport.h"
#include "search/frmsearchpapers.h"
#include "testsupport.h"
#include "timekeeping/frmtimemanagement.h"
#include "timekeeping/frmtimesheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>

using namespace quirelle;
using namespace quirelle::test;

namespace {

const QString noProject = QStringLiteral(
    "No project is open. Open a project with File > Open, or create one with File > New.");

QPlainTextEdit* notes()
{
    return control<QPlainTextEdit>(frmMenu::instance(), "txtToDos");
}

QString storedNotes(db::Database& d)
{
    return rowsOf(d, QStringLiteral("select * from [Master];"), {"ToDos"}).join('|');
}

bool shown(const QString& window)
{
    const QWidgetList all = QApplication::allWidgets();
    return std::any_of(all.begin(), all.end(), [&](QWidget* w) {
        auto* form = qobject_cast<Form*>(w);
        return form && form->objectName() == window && form->isShown();
    });
}

QLineEdit* sharedBox(const char* name)
{
    return control<QLineEdit>(frmOpenShared::instance(), QString::fromLatin1(name));
}

// File > Open Shared Project, the boxes filled as the user types them, then "Open".
void openShared(const db::ServerLogin& login)
{
    fromMenu("mnuOpenShared");
    QVERIFY(shown(QStringLiteral("frmOpenShared")));
    const std::pair<const char*, QString> boxes[] = {{"txtHost", login.host},
                                                     {"txtPort", login.port},
                                                     {"txtDatabase", login.database},
                                                     {"txtUser", login.user},
                                                     {"txtPassword", login.password}};
    for (const auto& [name, text] : boxes) {
        sharedBox(name)->clear();
        if (!text.isEmpty())
            typeKeys(sharedBox(name), text);
    }
    auto* tls = control<QComboBox>(frmOpenShared::instance(), QStringLiteral("cboTls"));
    tls->setCurrentIndex(std::max<qsizetype>(0, db::tlsModes().indexOf(login.tls)));
    click(control(frmOpenShared::instance(), QStringLiteral("cmdOpen")));
}

// A database of its own on the tests' server (QUIRELLE_TEST_PG), dropped with the object; its
// address is empty when there is no server.
class ServerDatabase
{
public:
    ServerDatabase()
    {
        m_server = qEnvironmentVariable("QUIRELLE_TEST_PG");
        if (m_server.isEmpty())
            return;
        m_name = QStringLiteral("shell_%1").arg(QCoreApplication::applicationPid());
        psql(QStringLiteral("drop database if exists %1").arg(m_name));
        if (!psql(QStringLiteral("create database %1").arg(m_name)))
            return;
        m_address = m_server;
        m_address.replace(QStringLiteral("/postgres?"), QStringLiteral("/%1?").arg(m_name));
    }
    ~ServerDatabase()
    {
        if (!m_address.isEmpty())
            psql(QStringLiteral("drop database %1 with (force)").arg(m_name));
    }
    const QString& address() const { return m_address; }
    const QString& name() const { return m_name; }

private:
    bool psql(const QString& sql) const
    {
        QProcess p;
        p.start(QStringLiteral("psql"), {m_server, "-v", "ON_ERROR_STOP=1", "-c", sql});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }
    QString m_server;
    QString m_name;
    QString m_address;
};

// quirelle-cli, as a user runs it: its status and what it said.
std::pair<int, QString> cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(QUIRELLE_CLI), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TstShell : public QObject
{
    Q_OBJECT

private slots:
    // What line 2 of the settings file names is opened; anything else falls back to the default
    // project ("*" stands for the test's folder).
    void lastProject_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("prompt"); // the start of the one message, if any
        const auto row = [](const char* name, const char* content, const char* opened,
                            const char* prompt = "") {
            QTest::newRow(name) << QByteArray(content) << opened << prompt;
        };
        row("unquoted path", "line one\n*/project\n", "*/project");
        row("unquoted path ends at a comma", "line one\n*/project, old\n", "*/project");
        row("one line only", "line one\n", "QuirelleXP");
        row("empty file", "", "QuirelleXP");
        row("damaged project", "x\n*/damaged\n", "QuirelleXP", "Error getting */damaged\n\n");
        QTest::newRow("binary junk") << test::bytes("\x01\x02\xff\xfe").repeated(50) << "QuirelleXP"
                                     << "";
    }
    void lastProject()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, opened);
        QFETCH(QString, prompt);
        Shell shell;
        writeFile(QStringLiteral("damaged.mdb"), "this is not a database");
        writeFile(QStringLiteral("support.nif"), content.replace('*', shell.folder().toUtf8()));
        shell.restart();
        QVERIFY(!st::endCalled());
        opened.replace(QLatin1Char('*'), shell.folder());
        QCOMPARE(caption(), projectCaption(opened, 0));
        QCOMPARE(prompts().size(), prompt.isEmpty() ? 0 : 1);
        if (!prompt.isEmpty()) {
            prompt.replace(QLatin1Char('*'), shell.folder());
            QVERIFY2(lastPrompt().startsWith(prompt) && lastPrompt().size() > prompt.size(),
                     qPrintable(lastPrompt()));
        }
        QCOMPARE(readFile(QStringLiteral("damaged.mdb")), QByteArray("this is not a database"));
    }

    // A project opened by File > Open is recorded so that it comes back whole at the next start.
    void recordedPathComesBackWhole()
    {
        Shell shell;
        for (const char* name : {"thesis, draft", "my \"best\" thesis", "\"a\", b ",
                                 "j.smith/a full stop in a folder's name"}) {
            const QString path = QDir(shell.folder()).filePath(QString::fromUtf8(name));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            db::createProjectFile(path);
            openByMenu(path + QStringLiteral(".mdb"));
            QCOMPARE(frmMain::getLastOpenedFile(), path);
            shell.restart();
            QCOMPARE(caption(), projectCaption(path, 0));
            QVERIFY(st::messages().empty());
        }
    }

    // Line 1 belongs to whoever wrote it: recording a project writes it back byte for byte.
    void lineOneIsKeptByteForByte()
    {
        Shell shell;
        const std::pair<QByteArray, QByteArray> cases[] = {
            {"first, line \"as is\"\nold\n", "first, line \"as is\"\n\"/a/b\"\n"},
            {"caf\xe9 \xff\xb5\r\nold\r\n", "caf\xe9 \xff\xb5\r\n\"/a/b\"\r\n"}, // Latin-1, CR LF
            {"alone", "alone\n\"/a/b\"\n"}};                                     // no line end
        for (const auto& [before, after] : cases) {
            writeFile(QStringLiteral("support.nif"), before);
            QVERIFY(frmMain::setLastOpenedFile(QStringLiteral("/a/b")));
            QCOMPARE(readFile(QStringLiteral("support.nif")), after);
            QCOMPARE(frmMain::getLastOpenedFile(), "/a/b");
        }
    }

    // A settings file that cannot be written (the disk is full) is left as it was, and the
    // user is told what failed; the project opened all the same.
    void fullDiskKeepsTheSettingsFile()
    {
        Shell shell;
        const QString other = QDir(shell.folder()).filePath(QStringLiteral("other"));
        db::createProjectFile(other);
        FullDisk disk(shell.folder());
        if (!disk.unavailable().isEmpty())
            QSKIP(qPrintable(disk.unavailable()));
        const QString nif = QDir(disk.folder()).filePath(QStringLiteral("support.nif"));
        writeFile(nif, "earlier\n\"elsewhere\"\n");
        disk.fill();
        QDir::setCurrent(disk.folder());
        openByMenu(other + QStringLiteral(".mdb"));
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(lastPrompt().startsWith(QStringLiteral("support.nif is corrupt\n\n")) &&
                     lastPrompt().contains(QStringLiteral("No space left on device")),
                 qPrintable(lastPrompt()));
        QCOMPARE(st::messages().back().icon, services::Icon::Critical);
        QCOMPARE(readFile(nif), QByteArray("earlier\n\"elsewhere\"\n"));
        QCOMPARE(QDir(disk.folder()).entryList(QDir::Files),
                 QStringList({"filler", "support.nif"}));
        QCOMPARE(caption(), projectCaption(other, 0));
    }

    // The first start makes the default project. Once damaged, with no copy to offer, it is never
    // made anew: the program runs without a project until the user opens one.
    void defaultProjectMadeThenDamaged()
    {
        Shell shell(Shell::Start::EmptyFolder);
        QCOMPARE(caption(), projectCaption(QStringLiteral("QuirelleXP"), 0));
        QVERIFY(st::messages().empty());
        QVERIFY(frmMain::instance().isVisible() && frmMenu::instance().isShown());
        QCOMPARE(frmMain::instance().statusPanel(1)->text(),
                 QDate::currentDate().toString(QStringLiteral("dd/MM/yy")));
        frmMain::unload();
        project().close();
        QByteArray bytes = readFile(QStringLiteral("QuirelleXP.mdb"));
        const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
        QVERIFY(bytes.size() > pageSize);
        // The header and the first page whole, every page after it garbage.
        bytes.replace(pageSize, bytes.size() - pageSize,
                      test::bytes("\xde\xad").repeated((bytes.size() - pageSize) / 2));
        writeFile(QStringLiteral("QuirelleXP.mdb"), bytes);
        // Without a backup copy to offer in its place.
        QVERIFY(QDir(QStringLiteral("Backups")).removeRecursively());
        shell.restart();
        QVERIFY(!st::endCalled());
        QCOMPARE(prompts().size(), 1);
        const QString said = QStringLiteral("Error getting QuirelleXP\n\n");
        QVERIFY2(lastPrompt().startsWith(said) && lastPrompt().size() > said.size(),
                 qPrintable(lastPrompt()));
        QVERIFY(frmMain::instance().isVisible() && frmMenu::instance().isShown());
        QCOMPARE(caption(), "Corvantis Tessiva V1.8 - No project is open");
        // Commands that need a project say there is none, from the panel and from the menus.
        panelButton(4);
        fromMenu("mnuAuthors");
        fromMenu("mnuReadingList");
        QCOMPARE(prompts().mid(1), QStringList({noProject, noProject, noProject}));
        QVERIFY(!QFile::exists(QStringLiteral("Reading List.txt")));
        // File > New, then File > Open of a good project, and everything works again.
        const QString fresh = QDir(shell.folder()).filePath(QStringLiteral("fresh"));
        st::setNextFileName(fresh);
        st::setNextAnswer(services::Answer::Yes);
        fromMenu("mnuNew");
        QCOMPARE(caption(), projectCaption(fresh, 0));
        const QString good = QDir(shell.folder()).filePath(QStringLiteral("good"));
        db::createProjectFile(good);
        openByMenu(good + QStringLiteral(".mdb"));
        QCOMPARE(caption(), projectCaption(good, 0));
        QCOMPARE(prompts().size(), 5); // and New's question
        panelButton(0);
        QVERIFY(control(frmMain::instance(), "frmAddAuthor")->isVisible());
        QCOMPARE(readFile(QStringLiteral("QuirelleXP.mdb")), bytes);
    }

    void toDoNotes()
    {
        Shell shell;
        QCOMPARE(notes()->toPlainText(), QString());
        // Leaving the box creates the one Master row, even with empty text.
        focusTo(notes());
        pressKey(Qt::Key_Tab);
        QCOMPARE(countRows(shell.db(), QStringLiteral("Master")), 1);
        typeKeys(notes(), QStringLiteral("Read O'Brien's paper"));
        pressKey(Qt::Key_Tab);
        QCOMPARE(storedNotes(shell.db()), "Read O'Brien's paper");
        // The notes come back at the next start; typed and not yet left, they are saved when
        // the program ends.
        shell.restart();
        QCOMPARE(notes()->toPlainText(), "Read O'Brien's paper");
        replaceText(notes(), QStringLiteral("unsaved"));
        frmMain::instance().close();
        QVERIFY(st::endCalled());
        QCOMPARE(storedNotes(*db::Database::OpenDatabase(shell.file())), "unsaved");
        QVERIFY(st::messages().empty());
    }

    void moreThanOneMasterRow()
    {
        Shell shell;
        addRow(QStringLiteral("Master"), {});
        addRow(QStringLiteral("Master"), {{"ToDos", "second"}});
        shell.restart();
        // A Null note shows empty; the panel says the table is wrong on connecting and again
        // when the notes are saved.
        QCOMPARE(notes()->toPlainText(), QString());
        typeKeys(notes(), QStringLiteral("x"));
        pressKey(Qt::Key_Tab);
        QCOMPARE(prompts(), QStringList(2, QString::fromLatin1(masterWarning)));
        QCOMPARE(st::messages().back().icon, services::Icon::Critical);
    }

    void open()
    {
        Shell shell;
        const QByteArray nif = readFile(QStringLiteral("support.nif"));
        const QString caption0 = projectCaption(shell.pathWithoutExtension(), 0);
        // Cancel changes nothing.
        st::setNextFileName(std::nullopt);
        fromMenu("mnuOpen");
        QCOMPARE(caption(), caption0);
        QVERIFY(st::messages().empty());
        // A name that cannot be a project's path is said, and nothing else happens.
        openByMenu(shell.folder());
        QCOMPARE(prompts(), QStringList{QStringLiteral("Error getting file ") + shell.folder()});
        st::reset();
        // A damaged file: the message with what is wrong, the old project still open, nothing
        // recorded, the file untouched.
        const QString bad = shell.folder() + QStringLiteral("/damaged.mdb");
        writeFile(bad, QByteArray(5000, 'x'));
        openByMenu(bad);
        QCOMPARE(prompts().size(), 1);
        const QString said = QStringLiteral("Error getting ") + shell.folder() + "/damaged\n\n";
        QVERIFY2(lastPrompt().startsWith(said) && lastPrompt().size() > said.size(),
                 qPrintable(lastPrompt()));
        QVERIFY(!st::endCalled());
        QCOMPARE(caption(), caption0);
        QCOMPARE(readFile(QStringLiteral("support.nif")), nif);
        QCOMPARE(readFile(bad), QByteArray(5000, 'x'));
        addPaper("still usable");
    }

    void newProject()
    {
        Shell shell;
        QVERIFY(QDir(shell.folder()).mkpath(QStringLiteral("my.folder")));
        const QString chosen = shell.folder() + QStringLiteral("/my.folder/fresh");
        // No and Cancel: no file, the open project unchanged.
        for (services::Answer answer : {services::Answer::No, services::Answer::Cancel}) {
            st::setNextFileName(chosen);
            st::setNextAnswer(answer);
            fromMenu("mnuNew");
            QVERIFY(!QFile::exists(chosen + QStringLiteral(".mdb")));
            QCOMPARE(project().projectFilePath(), shell.pathWithoutExtension());
        }
        QCOMPARE(lastPrompt(),
                 QStringLiteral("Do you wish to create a new project called ") + chosen);
        QCOMPARE(st::messages().back().buttons, services::Buttons::YesNoCancel);
        // Yes: the file with its tables, connected and recorded. A name given without the
        // extension is the project's name.
        st::setNextFileName(chosen);
        st::setNextAnswer(services::Answer::Yes);
        fromMenu("mnuNew");
        QVERIFY(QFile::exists(chosen + QStringLiteral(".mdb")));
        QCOMPARE(caption(), projectCaption(chosen, 0));
        QCOMPARE(frmMain::getLastOpenedFile(), chosen);
        for (const db::TableDef& t : db::projectTables())
            QCOMPARE(countRows(shell.db(), t.name), 0);
        // The same name again: the file is there already.
        st::reset();
        st::setNextFileName(chosen + QStringLiteral(".mdb"));
        fromMenu("mnuNew");
        QCOMPARE(prompts(), QStringList{QStringLiteral("A file already exists with this name")});
        QVERIFY(!st::endCalled());
    }

    // Centred right of the options panel, 500 twips above the middle; halves to even; a
    // window taller than the frame goes above it.
    void positionFormFigures()
    {
        QCOMPARE(positionForm({10500, 9000}, 2600, 4000, 3000), QPoint(4550, 2500));
        QCOMPARE(positionForm({10501, 9001}, 0, 4000, 3000), QPoint(3250, 2500));
        QCOMPARE(positionForm({10500, 9000}, 2600, 4000, 8500), QPoint(4550, -250));
    }

    void aboutClosesItself()
    {
        Shell shell;
        fromMenu("mnuAbout");
        QVERIFY(frmSplash::isLoaded() && frmSplash::instance().isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!frmSplash::isLoaded(), 6000);
        // It loads again on the next use.
        fromMenu("mnuAbout");
        QVERIFY(frmSplash::isLoaded());
    }

    void commandsOpenTheirWindows()
    {
        Shell shell;
        logHours({"Reading|2"}); // a time sheet without hours is not shown
        // The options panel's button (-1: none), the menu item, the window.
        const std::tuple<int, const char*, const char*> commands[] = {
            {0, "mnuAuthors", "frmAddAuthor"},      {1, "mnuModels", "frmAddModel"},
            {5, "mnuKeywords", "frmAddKeyword"},    {2, "mnuPaper", "frmViewPaper"},
            {4, "mnuSearch", "frmSearchPapers"},    {8, "mnuReports", "frmReport"},
            {6, "mnuTimeSheets", "frmTimeSheet"},   {3, "mnuMeetings", "frmMeeting"},
            {-1, "mnuHoursChart", "frmHoursChart"}, {-1, "mnuCitationMap", "frmCitationMap"},
            {-1, "mnuRestore", "frmRestore"},       {-1, "mnuOpenShared", "frmOpenShared"},
            {-1, "mnuAbout", "frmSplash"},          {-1, "mnuExit", "frmTimeManagement"}};
        for (const auto& [button, item, window] : commands) {
            if (button < 0)
                continue;
            panelButton(button);
            QVERIFY2(shown(window), window);
            // Gone as when another project opens, which gives the panel back.
            Form::unloadProjectWindows();
            settle();
            QVERIFY(frmMenu::instance().isEnabled());
        }
        for (const auto& [button, item, window] : commands) {
            fromMenu(item);
            QVERIFY2(shown(window), item);
        }
        // The File menu in groups, "Exit" last.
        QStringList fileMenu;
        for (const QAction* a : control<QMenu>(frmMain::instance(), "mnuFile")->actions())
            fileMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(fileMenu, QStringList({"&Open", "New", "-", "&Import...", "&Export...", "-",
                                        "&Back Up Now", "&Restore From Backup...", "-",
                                        "Open &Shared Project...", "-", "E&xit"}));
        fromMenu("mnuReadingList");
        QVERIFY2(lastPrompt().startsWith(QStringLiteral("A reading list has been created")),
                 qPrintable(lastPrompt()));
        QVERIFY(!QApplication::windowIcon().isNull());
        int checked = 0;
        QStringList clipped;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            QCOMPARE(top->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
            for (QLabel* label : top->findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
                    continue;
                ++checked;
                QString text = label->text();
                if (label->buddy())
                    text.remove(QLatin1Char('&')); // the access key is underlined, not shown
                const int width = label->fontMetrics().horizontalAdvance(text);
                if (width > label->contentsRect().width())
                    clipped << label->objectName() + ": " + label->text();
                // Nor hidden under a control beside it.
                const QRect shown(label->mapToParent(label->contentsRect().topLeft()),
                                  QSize(width, label->contentsRect().height()));
                for (QWidget* other :
                     label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    if (other != label && other->isVisible() && !qobject_cast<QLabel*>(other) &&
                        other->geometry().intersects(shown))
                        clipped << label->objectName() + ": " + label->text() + " under " +
                                       other->objectName();
                }
            }
            for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
                if (!button->isVisible() || button->text().isEmpty())
                    continue;
                ++checked;
                if (captionWidth(button) > button->width())
                    clipped << button->objectName() + ": " + button->text();
            }
        }
        QVERIFY(checked > 60);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // The address the window builds: each part encoded as libpq reads it back, the password
    // recoverable from it but never shown.
    void sharedProjectAddress_data()
    {
        QTest::addColumn<QStringList>("parts"); // host, port, database, user, password, TLS
        QTest::addColumn<QString>("address");
        QTest::newRow("host and port")
            << QStringList{"lab.example", "5433", "review", "ana", "", "prefer"}
            << "postgresql://ana@lab.example:5433/review";
        QTest::newRow("TLS and a password")
            << QStringList{"db.example", "", "lit review", "o'neil", "p@ss:w/rd%", "verify-full"}
            << "postgresql://o%27neil:p%40ss%3Aw%2Frd%25@db.example/"
               "lit%20review?sslmode=verify-full";
        QTest::newRow("IPv6") << QStringList{"::1", "", "review", "", "", "require"}
                              << "postgresql://[::1]/review?sslmode=require";
        QTest::newRow("local socket") << QStringList{"/run/pg sock", "5433", "review", "", "", ""}
                                      << "postgresql:///review?host=%2Frun%2Fpg%20sock&port=5433";
    }
    void sharedProjectAddress()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, address);
        const QString built =
            db::serverAddress({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]});
        QCOMPARE(built, address);
        const QUrl url(built);
        QCOMPARE(url.password(QUrl::FullyDecoded), parts[4]);
        QCOMPARE(url.path(QUrl::FullyDecoded), "/" + parts[2]);
        if (!parts[4].isEmpty())
            QVERIFY(!db::displayAddress(built).contains(QStringLiteral("p%40ss")));
    }

    // A shared project that cannot be opened: the message names its address (never the
    // password), the project that was open stays open and remembered, and the window comes back
    // with what was typed; a missing database name or a wrong port is said before trying.
    void sharedProjectNotOpened()
    {
        Shell shell;
        const QByteArray nif = readFile(QStringLiteral("support.nif"));
        const QString caption0 = caption();
        const QString nowhere = shell.folder() + QStringLiteral("/no server");
        openShared({nowhere, "", "", "member", "", ""});
        QCOMPARE(prompts(), QStringList{"Give the name of the project's database."});
        openShared({nowhere, "99999", "review", "member", "", ""});
        QVERIFY2(lastPrompt().startsWith(QStringLiteral("The port is a number")),
                 qPrintable(lastPrompt()));
        st::reset();
        openShared({nowhere, "", "review", "member", "s3cret", "require"});
        QCOMPARE(prompts().size(), 1);
        const QString said = QStringLiteral("Error getting ") +
                             db::displayAddress(db::serverAddress(
                                 {nowhere, "", "review", "member", "s3cret", "require"})) +
                             QStringLiteral("\n\n");
        QVERIFY2(lastPrompt().startsWith(said) && lastPrompt().size() > said.size(),
                 qPrintable(lastPrompt()));
        QVERIFY(!lastPrompt().contains(QStringLiteral("s3cret")));
        QCOMPARE(caption(), caption0);
        QCOMPARE(readFile(QStringLiteral("support.nif")), nif);
        QVERIFY(shown(QStringLiteral("frmOpenShared")));
        QCOMPARE(sharedBox("txtDatabase")->text(), "review");
        addPaper("still usable");
        // Cancel forgets the password.
        click(control(frmOpenShared::instance(), QStringLiteral("cmdCancel")));
        QVERIFY(!shown(QStringLiteral("frmOpenShared")));
        QVERIFY(sharedBox("txtPassword")->text().isEmpty());
    }

    // A shared project remembered in the settings file: an older copy of the program, which
    // adds ".mdb" to the line and opens that file, finds none and says it cannot open it; this
    // one opens the server (here: none is there, so the default project after the message),
    // and the boxes of the window start from it.
    void sharedProjectRemembered()
    {
        Shell shell;
        const QString address = QStringLiteral("postgresql://member@/review?host=") +
                                QUrl::toPercentEncoding(shell.folder() + "/no server");
        QVERIFY(frmMain::setLastOpenedFile(address));
        const QByteArray nif = readFile(QStringLiteral("support.nif"));
        QCOMPARE(settings::lastProjectIn(nif), address);
        QVERIFY(!QFileInfo::exists(address + QStringLiteral(".mdb")));
        shell.restart();
        QCOMPARE(caption(), projectCaption(QStringLiteral("QuirelleXP"), 0));
        const QString said = QStringLiteral("Error getting ") + db::displayAddress(address);
        QCOMPARE(prompts().size(), 1);
        QVERIFY2(lastPrompt().startsWith(said), qPrintable(lastPrompt()));
        QCOMPARE(readFile(QStringLiteral("support.nif")), nif);
        fromMenu("mnuOpenShared");
        QCOMPARE(sharedBox("txtHost")->text(), shell.folder() + "/no server");
        QCOMPARE(sharedBox("txtDatabase")->text(), "review");
        QCOMPARE(sharedBox("txtUser")->text(), "member");
        QCOMPARE(QApplication::focusWidget(), sharedBox("txtPassword"));
    }

    // On the tests' server: a project copied there and opened by the window, named by its address
    // in the caption and the settings file (never a password) and opened again at the next start;
    // Back Up Now writes a project file beside the settings file; a restore asks, replaces the
    // server's rows, and keeps the project as it was as a copy of its own.
    void sharedProjectOnServer()
    {
        const ServerDatabase database;
        if (database.address().isEmpty())
            QSKIP("No test server: QUIRELLE_TEST_PG is not set.");
        const auto [initialised, said] = cli({"init-server", database.address()});
        if (said.contains(QStringLiteral("cannot open shared projects")))
            QSKIP("This build cannot open shared projects.");
        QCOMPARE(initialised, 0);
        Shell shell;
        addPaper("On the server");
        QCOMPARE(cli({"copy", shell.file(), database.address()}).first, 0);
        const QString socket =
            QUrlQuery(QUrl(database.address())).queryItemValue("host", QUrl::FullyDecoded);
        openShared({socket, "", database.name(), "quirelle", "", ""});
        QVERIFY2(prompts().isEmpty(), qPrintable(prompts().join('\n')));
        const QString name =
            QStringLiteral("postgresql://quirelle@%1/%2").arg(socket, database.name());
        QCOMPARE(caption(), projectCaption(name, 1));
        QVERIFY(project().isServer());
        QCOMPARE(frmMain::getLastOpenedFile(), project().projectFilePath());
        shell.restart();
        QCOMPARE(caption(), projectCaption(name, 1));

        frmMain::instance().safety().waitUntilIdle(); // the copy of the day
        const QString standIn = ProjectSafety::backupsOf();
        QCOMPARE(QFileInfo(standIn).absolutePath(), QFileInfo(shell.folder()).canonicalFilePath());
        QCOMPARE(db::listBackups(standIn).size(), 1);
        addPaper("Added after the copy");
        fromMenu("mnuRestore");
        auto* list = control<QTreeWidget>(frmMain::instance(), "lstBackups");
        list->setCurrentItem(list->topLevelItem(0));
        st::setNextAnswer(services::Answer::Yes);
        click(control(frmMain::instance(), "cmdRestore"));
        QVERIFY2(lastPrompt().startsWith(QStringLiteral("Replace every table of the shared")),
                 qPrintable(lastPrompt()));
        QCOMPARE(countRows(project().db(), "Papers"), 1);
        QCOMPARE(caption(), projectCaption(name, 1));
        QCOMPARE(db::listBackups(standIn).size(), 2);
        QCOMPARE(db::listBackups(standIn).front().papers, 2);
    }

    // Nothing the windows of project A held can act on project B (the author editor's chosen
    // row is not deleted there), and the options panel is usable again.
    void openingAnotherProjectUnloadsItsWindows()
    {
        Shell shell;
        addPaper("Clay Remembers");
        addAuthor("Only in A");
        logHours({"A work|1"});
        const QString other = QDir(shell.folder()).filePath(QStringLiteral("other"));
        db::createProjectFile(other);
        {
            auto b = db::Database::OpenDatabase(other + QStringLiteral(".mdb"));
            addRow(*b, "Authors", {{"Surname", "Bennet"}});
            addRow(*b, "Authors", {{"Surname", "Birch"}});
            addRow(*b, "Time Management", {{"Subject", "B work"}, {"Time", "1"}});
        }
        const auto loaded = [] {
            return QList<bool>{frmAddAuthor::isLoaded(),     frmViewPaper::isLoaded(),
                               frmReport::isLoaded(),        frmSearchPapers::isLoaded(),
                               frmTimeSheet::isLoaded(),     frmMeeting::isLoaded(),
                               frmTimeManagement::isLoaded()};
        };
        // The search's title list, from the menu.
        const auto titles = [] {
            fromMenu("mnuSearch");
            click(control(frmSearchPapers::instance(), "optSearch(0)"));
            return control<QComboBox>(frmSearchPapers::instance(), "cmbSearchCriteria");
        };
        QComboBox* picked = titles();
        QCOMPARE(lines(picked), QStringList{"1 : Clay Remembers"});
        picked->setCurrentIndex(0);
        click(control(frmSearchPapers::instance(), "cmdFind")); // the paper window, at once
        for (const char* item : {"mnuReports", "mnuTimeSheets", "mnuMeetings", "mnuExit"})
            fromMenu(item);
        fromMenu("mnuAuthors"); // a row clicked
        QTableView* grid = control<QTableView>(frmAddAuthor::instance(), "MSFAuthors");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 0)).center());
        settle();
        QCOMPARE(loaded(), QList<bool>(7, true));
        QVERIFY(!frmMenu::instance().isEnabled());
        openByMenu(other + QStringLiteral(".mdb"));
        QCOMPARE(project().projectFilePath(), other);
        QCOMPARE(loaded(), QList<bool>(7, false));
        QVERIFY(frmMenu::instance().isEnabled());
        QCOMPARE(countRows(shell.db(), "Authors"), 2);
        // Opened again, each shows B's rows.
        fromMenu("mnuAuthors");
        grid = control<QTableView>(frmAddAuthor::instance(), "MSFAuthors");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(grid->model()->index(0, 0).data().toString(), "Bennet");
        fromMenu("mnuExit");
        QCOMPARE(lines(control<QComboBox>(frmTimeManagement::instance(), "cmbWork")),
                 QStringList{"B work"});
        QCOMPARE(lines(titles()), QStringList());
        QVERIFY(st::messages().empty());
    }
};

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
