/*
 * Installs the build tree once into a temporary folder and checks what landed there. The fixture
 * keeps the folder, the log and the outcome in statics that its tests share, and a failed install
 * fails each test before its body runs. The tests compare the files with the list in
 * installed_files(), run outside validators and man on them, and match the names, sizes and
 * release that the files state against one another and against the Debian changelog. They only
 * read the installed files, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>

#include "packaging/installed_files.h"
#include "test_support/command.h"
#include "test_support/desktop_entry.h"

namespace {

// Relative to the install prefix, so both go through Install::path() before a file is opened.
const QString kDesktopEntry = "share/applications/" PINTAVO_APP_ID ".desktop";
const QString kMetainfo = "share/metainfo/" PINTAVO_APP_ID ".metainfo.xml";

// What the metainfo says about the component.
struct Metainfo {
    QString id, launchable, release_version, release_date;
};

// Matches elements by name at any depth. A file that cannot be opened gives empty fields, and
// malformed XML ends the loop with what was read so far, so the comparisons in the tests are what
// report either.
Metainfo read_metainfo(const QString& path) {
    QFile f(path);
    Metainfo m;
    if (!f.open(QIODevice::ReadOnly)) return m;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"id") {
            m.id = xml.readElementText();
        } else if (xml.name() == u"launchable") {
            m.launchable = xml.readElementText();
        } else if (xml.name() == u"release" && m.release_version.isEmpty()) {
            // The first release that has a version wins; later ones are passed over. Only
            // attributes are read, because readElementText() would raise an error on a release
            // with child elements.
            m.release_version = xml.attributes().value("version").toString();
            m.release_date = xml.attributes().value("date").toString();
        }
    }
    return m;
}

// The build tree installed under a temporary DESTDIR with the prefix a distribution uses,
// once for all the checks of a run.
class Install : public ::testing::Test {
  protected:
    // Asserts nothing itself: the outcome is kept for SetUp() to report. DESTDIR goes in front of
    // the prefix, so /usr/bin/pintavo is written to usr/bin/pintavo under the temporary folder and
    // the real /usr stays untouched.
    static void SetUpTestSuite() {
        destdir = std::make_unique<QTemporaryDir>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", destdir->path());
        const CommandResult r = run_command(
            "cmake", {"--install", PINTAVO_BUILD_DIR, "--prefix", "/usr"}, 60000, {}, env);
        install_log = r.output;
        installed = r.code == 0;
    }
    static void TearDownTestSuite() { destdir.reset(); }

    void SetUp() override { ASSERT_TRUE(installed) << install_log.toStdString(); }

    static QString path(const QString& under_prefix) {
        return destdir->filePath("usr/" + under_prefix);
    }

    // Static because googletest makes a new fixture object for each test.
    static inline std::unique_ptr<QTemporaryDir> destdir;
    static inline QString install_log;
    static inline bool installed = false;
};

TEST_F(Install, PutsExactlyTheProgramAndItsDesktopFiles) {
    const QDir prefix(destdir->filePath("usr"));
    QStringList found;
    // Hidden files are listed too, so that a stray dotfile counts as a difference. The iterator
    // promises no order, hence the sort before comparing with the sorted list.
    QDirIterator it(prefix.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << prefix.relativeFilePath(it.next());
    found.sort();
    EXPECT_EQ(found, installed_files()) << "installed: " << found.join(' ').toStdString();
    // Nothing lands beside the prefix.
    EXPECT_EQ(QDir(destdir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"usr"});
    EXPECT_TRUE(QFileInfo(path("bin/pintavo")).isExecutable());
}

// Both validators print nothing for a clean file, not even a hint.
TEST_F(Install, DesktopEntryAndMetainfoPassTheirValidators) {
    const CommandResult entry = run_command("desktop-file-validate", {path(kDesktopEntry)});
    EXPECT_EQ(entry.code, 0) << entry.output.toStdString();
    EXPECT_EQ(entry.output, "");
    const CommandResult metainfo =
        run_command("appstreamcli", {"validate", "--no-net", "--explain", path(kMetainfo)});
    EXPECT_EQ(metainfo.code, 0) << metainfo.output.toStdString();
}

// The validators look at each file alone; these are the names by which they refer to each
// other and to the program.
TEST_F(Install, DesktopEntryAndMetainfoNameWhatWasInstalled) {
    const QString entry = path(kDesktopEntry);
    EXPECT_EQ(desktop_entry_value(entry, "Exec"), "pintavo");
    // The entry gives a bare icon name, to which the theme's folder and the extension are added
    // here.
    const QString icon = desktop_entry_value(entry, "Icon");
    EXPECT_TRUE(QFile::exists(path("share/icons/hicolor/scalable/apps/" + icon + ".svg")))
        << icon.toStdString();
    EXPECT_TRUE(QFile::exists(path("share/icons/hicolor/48x48/apps/" + icon + ".png")))
        << icon.toStdString();
    const Metainfo m = read_metainfo(path(kMetainfo));
    EXPECT_EQ(m.id, PINTAVO_APP_ID);
    EXPECT_EQ(m.launchable, QFileInfo(entry).fileName());
}

TEST_F(Install, IconPicturesHaveTheSizesTheirFoldersName) {
    const QRegularExpression folder(R"(/(\d+)x(\d+)/apps/)");
    int pictures = 0;
    for (const QString& file : installed_files()) {
        const auto m = folder.match(file);
        if (!m.hasMatch()) continue;
        // A picture that fails to load is null and measures 0x0, so the size check catches it. For
        // share/icons/hicolor/48x48/apps/ the captures are 48 and 48; the scalable folder does not
        // match and is skipped.
        const QImage picture(path(file));
        EXPECT_EQ(picture.size(), QSize(m.captured(1).toInt(), m.captured(2).toInt()))
            << file.toStdString();
        EXPECT_TRUE(picture.hasAlphaChannel()) << file.toStdString();
        ++pictures;
    }
    // Keeps the loop from passing with nothing matched; it must follow the list of sizes in
    // installed_files().
    EXPECT_EQ(pictures, 7);
}

// The manual page formats without a warning, read as lintian reads it.
TEST_F(Install, ManualPageFormatsCleanly) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANROFFSEQ", "");
    env.insert("MANWIDTH", "80");
    const CommandResult r = run_command(
        "man",
        {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path("share/man/man1/pintavo.1")},
        60000, {}, env);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.output.contains("warning")) << r.output.toStdString();
    // The run above stops before rendering because of -Z, so the text comes from a second one.
    // Each heading must fill a line from its first column, so the same word inside a sentence does
    // not count.
    const CommandResult text = run_command("man", {"-l", path("share/man/man1/pintavo.1")});
    for (const char* section : {"NAME", "SYNOPSIS", "MENU", "MOUSE", "SAVING", "OPTIONS", "FILES"})
        EXPECT_TRUE(text.output.contains(QString("\n") + section + "\n")) << section;
}

// The release that the metainfo announces is the one the Debian package is built as.
TEST_F(Install, MetainfoReleaseIsTheDebianChangelogsVersionAndDay) {
    QFile changelog(PINTAVO_SOURCE_DIR "/debian/changelog");
    ASSERT_TRUE(changelog.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(changelog.readAll());
    // Without the multiline option ^ matches only at the start of the text, which is the newest
    // entry; the search for the day likewise stops at the first signature line.
    const auto version = QRegularExpression(R"(^pintavo \(([^)]+)\))").match(text);
    const auto day = QRegularExpression(R"(\n -- [^\n]*>  ([^\n]+)\n)").match(text);
    ASSERT_TRUE(version.hasMatch() && day.hasMatch()) << text.toStdString();
    const QDateTime when = QDateTime::fromString(day.captured(1), Qt::RFC2822Date);
    ASSERT_TRUE(when.isValid()) << day.captured(1).toStdString();

    const Metainfo m = read_metainfo(path(kMetainfo));
    EXPECT_EQ(m.release_version, version.captured(1));
    // The day is the one in the changelog's own UTC offset: 23:30 -0500 keeps its date, though in
    // UTC the next day has begun.
    EXPECT_EQ(m.release_date, when.toString("yyyy-MM-dd"));
}

}  // namespace
