// "File" and Utility.isFileExists: files of the add-on's folder and of the user's folder, and
// nothing outside them.

#include "support/ScriptAddonFixture.h"
#include "uiforge/DuiApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace extenda_test;

namespace {

// Opens a pipe from the other end (reading and writing) when the test has not got past its open
// in time: an open that waits for the other end then ends, and the test fails instead of hanging.
class PipeRescue {
 public:
  // Unless passed() is called within 10 seconds, the thread opens the pipe for reading and writing
  // without blocking. That open supplies both ends, so an open in the test that is waiting for the
  // other end returns, and m_rescued records it.
  explicit PipeRescue(const QString& pipe)
      : m_thread([this, path = QFile::encodeName(pipe)] {
          std::unique_lock<std::mutex> lock(m_mutex);
          // With its predicate, wait_for returns true once m_passed is set, and then no rescue
          // takes place.
          if (m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_passed; })) return;
          m_fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
          m_rescued = true;
        }) {}
  // Joins the thread before the members it uses go away; a std::thread destroyed while still
  // joinable would end the program.
  ~PipeRescue() { passed(); }

  // The test got past the open; whether it needed the rescue for that.
  bool passed() {
    {
      // Set under the lock, so the waiting thread cannot miss it between checking the predicate
      // and sleeping.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_passed = true;
    }
    m_changed.notify_all();
    // Joining first makes the thread's writes to m_fd and m_rescued visible here. A second call,
    // as from the destructor, finds nothing left to join and m_fd at -1.
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    return m_rescued;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_passed { false };
  bool m_rescued { false };
  int m_fd { -1 };
  std::thread m_thread;
};

// A socket bound to a name in a folder, as a server on this machine would leave one; closed when it goes.
class BoundSocket {
 public:
  // A socket's path holds 107 bytes, and the folder may be longer than that: the socket is bound
  // through a descriptor of the folder, whose path under /proc is short.
  BoundSocket(const QString& folder, const QString& name)
      : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)),
        m_folder(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path looks like /proc/self/fd/<n>/<name>, which stays short however deep the folder is.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(m_folder) + '/' + QFile::encodeName(name);
    // Gives up, leaving the socket unbound, if either descriptor failed or the path leaves no room
    // for a terminating zero; the address was zero-filled, so the copy needs none of its own.
    if (m_fd < 0 || m_folder < 0 || path.size() >= static_cast<int>(sizeof address.sun_path)) return;
    std::memcpy(address.sun_path, path.constData(), path.size());
    m_bound = bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() {
    if (m_fd >= 0) ::close(m_fd);
    if (m_folder >= 0) ::close(m_folder);
  }
  bool bound() const { return m_bound; }

 private:
  int m_fd;
  int m_folder;
  bool m_bound { false };
};

class FileProxyTest : public ScriptAddonFixture {
 protected:
  // Each test gets a fresh add-on 30001; both folders are cleaned so they compare equal to the
  // file names a script gets back.
  void SetUp() override {
    ScriptAddonFixture::SetUp();
    addon = make(30001, "function main() {}");
    ASSERT_TRUE(addon);
    addonFolder = QDir::cleanPath(addon->addonPath());
    userFolder = QDir::cleanPath(DuiApplication::instance()->currentUserPath());
  }

  QString value(const QString& code) { return run(addon.get(), code).toString(); }

  static QByteArray contentOf(const QString& path) {
    QFile file(path);
    // The marker tells a missing file apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  AddonPtr addon;
  QString addonFolder;
  QString userFolder;
};

TEST_F(FileProxyTest, WritesAndReadsTextInTheAddonFolderAndMakesSubFolders) {
  // A false third argument picks the add-on folder, and a leading add-on id in the path is
  // dropped, as the next line shows.
  EXPECT_EQ(value("var f = new File('30001/data.txt', 'w', false); var n = f.write('a\\u6c49\\n'); f.close(); n"),
            QStringLiteral("5"));  // UTF-8: one byte, three bytes, one byte
  EXPECT_EQ(contentOf(addonFolder + QStringLiteral("/data.txt")), QByteArray("a\xe6\xb1\x89\n"));
  EXPECT_EQ(value("var f = new File('sub/deeper/x.txt', 'w', false); f.write('x'); f.fileName()"),
            addonFolder + QStringLiteral("/sub/deeper/x.txt"));
  EXPECT_TRUE(QFileInfo(addonFolder + QStringLiteral("/sub/deeper")).isDir());
  // read(1) returns 'a' and leaves tell at 1; the second read() returns the rest, and the last
  // finds nothing left.
  EXPECT_EQ(value("var f = new File('data.txt', 'r', false); [f.read(1), f.tell(), f.read(), f.read()].join('|')"),
            QStringLiteral("a|1|\u6c49\n|"));
  // A file opened for reading refuses writes with -1.
  EXPECT_EQ(value("var f = new File('data.txt', 'r', false); f.write('no')"), QStringLiteral("-1"));
  // Mode 'a' appends after the existing content.
  EXPECT_EQ(value("new File('data.txt', 'a', false).write('b'); new File('data.txt', 'r', false).read()"),
            QStringLiteral("a\u6c49\nb"));
}

TEST_F(FileProxyTest, TheUserFolderIsTheDefault) {
  // With no third argument the user folder is used, and the leading add-on id is dropped here as
  // well.
  EXPECT_EQ(value("var f = new File('30001/u.txt', 'w'); f.write('user'); f.close(); f.fileName()"),
            userFolder + QStringLiteral("/u.txt"));
  EXPECT_EQ(contentOf(userFolder + QStringLiteral("/u.txt")), QByteArray("user"));
  EXPECT_FALSE(QFileInfo::exists(addonFolder + QStringLiteral("/u.txt")));
}

TEST_F(FileProxyTest, LinesSeekingSizesAndTimes) {
  writeFile(userFolder + QStringLiteral("/lines.txt"), "first line\nsecond\nthird");
  // The file is 23 bytes (10 + 1 + 6 + 1 + 5); readLine(3) stops after three characters and the
  // next call takes the rest of that line.
  EXPECT_EQ(value("var f = new File('lines.txt', 'r'); [f.readLine(), f.readLine(3), f.readLine(), f.readLine()].join('|')"),
            QStringLiteral("first line|sec|ond|third"));
  // Whence works as in fseek: 0 from the start, 1 from the current position, 2 from the end, so
  // seek(-2, 2) lands at 21.
  EXPECT_EQ(value("var f = new File('lines.txt', 'r'); f.seek(-2, 2); [f.tell(), f.read()].join('|')"),
            QStringLiteral("21|rd"));
  // Seeking to 6 and then back 1 gives 5, and read(4) returns " lin".
  EXPECT_EQ(value("var f = new File('lines.txt', 'r'); f.seek(6, 0); f.seek(-1, 1); [f.tell(), f.read(4), f.size()].join('|')"),
            QStringLiteral("5| lin|23"));
  // Once closed, read returns empty rather than throwing.
  EXPECT_EQ(value("var f = new File('lines.txt', 'r'); f.close(); f.read()"), QString());
  EXPECT_EQ(value("var f = new File('lines.txt', 'r');"
                  "[f.createdTime() instanceof Date, f.lastModified().getTime() > 0, f.lastRead().getTime() > 0].join()"),
            QStringLiteral("true,true,true"));
  EXPECT_EQ(value("var f = new File('lines.txt', 'r'); isNaN(f.createdTime().getTime())"), QStringLiteral("false"));
}

TEST_F(FileProxyTest, BinaryModeReadsAndWritesStreams) {
  // The integer 258 is written as four big-endian bytes and the string as a four-byte length of 2
  // followed by "hi", for 10 bytes in all.
  EXPECT_EQ(value("var s = new BinaryStream(); s.writeInt32(258); s.writeString('hi');"
                  "var f = new File('b.bin', 'wb'); var n = f.writeBinary(s); f.close(); n"),
            QStringLiteral("10"));
  EXPECT_EQ(contentOf(userFolder + QStringLiteral("/b.bin")), QByteArray("\x00\x00\x01\x02\x00\x00\x00\x02hi", 10));
  EXPECT_EQ(value("var f = new File('b.bin', 'rb'); var s = new BinaryStream();"
                  "[f.read(), f.readBinary(s), s.readInt32(), s.readString()].join('|')"),
            QStringLiteral("|true|258|hi"));
  // Seeking to two bytes before the end and reading with a limit of 1 puts exactly one byte into
  // the stream.
  EXPECT_EQ(value("var f = new File('b.bin', 'rb'); var s = new BinaryStream(); f.seek(-2, 2); f.readBinary(s, 1); s.size()"),
            QStringLiteral("1"));
  // Binary reads fail on a file opened in text mode, and binary writes fail the same way.
  EXPECT_EQ(value("var f = new File('b.bin', 'r'); f.readBinary(new BinaryStream())"), QStringLiteral("false"));
  EXPECT_EQ(value("new File('t.txt', 'w').writeBinary(new BinaryStream())"), QStringLiteral("-1"));
  EXPECT_EQ(value("try { new File('only a path'); } catch (e) { e.name + ': ' + e.message }"),
            QStringLiteral("SyntaxError: no enough argument for IOScript."));
}

// Every way out of the folders is refused before anything is made; the tree changes only inside.
TEST_F(FileProxyTest, PathsThatLeaveTheFolderLeaveTheFileClosedAndTheTreeAlone) {
  const QString root = QString::fromStdString(home.path().string());
  const QString outside = root + QStringLiteral("/outside");
  writeFile(outside + QStringLiteral("/victim.txt"), "keep");
  QDir().mkpath(userFolder);
  ASSERT_TRUE(QFile::link(outside, userFolder + QStringLiteral("/out")));
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/nothing-yet.txt"), userFolder + QStringLiteral("/dangling")));
  ASSERT_TRUE(QFile::link(outside, addonFolder + QStringLiteral("/out")));
  // A snapshot of the whole home tree; it must be unchanged after the refused opens.
  const QStringList before = treeOf(root);

  // Each pair holds a path and the useUserFolder argument; the paths go up with .., go up through
  // backslashes, pass through links that point outside, or name a dangling link.
  const char* refused[][2] = {
      {"../victim.txt", "true"},
      {"../../outside/victim.txt", "true"},
      {"30001/../../outside/victim.txt", "true"},
      {"30001/../..", "true"},
      {"..\\..\\outside\\victim.txt", "true"},
      {"out/victim.txt", "true"},
      {"out/new/made.txt", "true"},
      {"dangling", "true"},
      {"a/../../outside/victim.txt", "true"},
      {"../victim.txt", "false"},
      {"out/victim.txt", "false"},
      {"30001/..\\..\\..", "false"},
  };
  for (const auto& c : refused) {
    const QString path = QString::fromUtf8(c[0]);
    const QString useUser = QString::fromUtf8(c[1]);
    log.clear();
    // Backslashes are doubled so the JavaScript literal keeps them. A refused open gives -1 for
    // write, an empty read and file name, and size 0.
    EXPECT_EQ(value(QStringLiteral("var f = new File('%1', 'wa', %2); [f.write('evil'), f.read(), f.fileName(), f.size()].join('|')")
                        .arg(QString(path).replace(QLatin1Char('\\'), QStringLiteral("\\\\")), useUser)),
              QStringLiteral("-1|||0"))
        << c[0];
    // The log line shows the path exactly as the script gave it.
    EXPECT_TRUE(log.contains(QStringLiteral("file %1 refused").arg(path))) << c[0];
    EXPECT_EQ(value(QStringLiteral("Utility.isFileExists('%1', %2)").arg(QString(path).replace(QLatin1Char('\\'), QStringLiteral("\\\\")), useUser)),
              QStringLiteral("false"))
        << c[0];
  }
  // An unchanged tree shows no folder was made, even for a refused path such as out/new/made.txt.
  EXPECT_EQ(treeOf(root), before);
  EXPECT_EQ(contentOf(outside + QStringLiteral("/victim.txt")), QByteArray("keep"));

  // An absolute path and a backslash path stay inside.
  EXPECT_EQ(value("new File('/etc/hostname', 'w').fileName()"), userFolder + QStringLiteral("/etc/hostname"));
  // The C++ literal puts one backslash into the script path, and that backslash acts as a folder
  // separator.
  EXPECT_EQ(value("new File('dir\\\\file.txt', 'w', false).fileName()"), addonFolder + QStringLiteral("/dir/file.txt"));
  QStringList added = treeOf(root);
  for (const QString& entry : before) added.removeAll(entry);
  for (const QString& entry : added) {
    const QString full = root + QLatin1Char('/') + entry;
    EXPECT_TRUE(full.startsWith(userFolder + QLatin1Char('/')) || full.startsWith(addonFolder + QLatin1Char('/')))
        << entry.toStdString();
  }
  EXPECT_EQ(added.size(), 4);  // etc, etc/hostname, dir, dir/file.txt
}

// A pipe, a socket, a device or a folder where a script expects a file fails the open at once,
// in every mode: the host never waits in the open for the other end of a pipe, and never reads
// or writes anything but a plain file.
TEST_F(FileProxyTest, WhatIsNotAPlainFileFailsAtOnce) {
  QDir().mkpath(userFolder + QStringLiteral("/folder"));
  ASSERT_EQ(mkfifo(QFile::encodeName(userFolder + QStringLiteral("/pipe")).constData(), 0600), 0);
  // The link checks that the plain-file test looks at the link's target and not at the link
  // itself.
  ASSERT_TRUE(QFile::link(userFolder + QStringLiteral("/pipe"), userFolder + QStringLiteral("/link-to-pipe")));
  BoundSocket socketFile(userFolder, QStringLiteral("socket"));
  ASSERT_TRUE(socketFile.bound());
  // Only a privileged user makes a device (a copy of /dev/zero); others try the rest.
  const bool device =
      mknod(QFile::encodeName(userFolder + QStringLiteral("/device")).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;

  const char* cases[][2] = {
      {"pipe", "r"}, {"pipe", "rb"}, {"pipe", "w"}, {"pipe", "a"}, {"pipe", "rw"}, {"link-to-pipe", "r"},
      {"socket", "r"}, {"socket", "w"}, {"device", "rb"}, {"device", "wb"}, {"folder", "r"}, {"folder", "w"},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c[0]);
    if (name == QLatin1String("device") && !device) continue;
    const QString full = userFolder + QLatin1Char('/') + name;
    log.clear();
    // A fresh rescue for each case; if the open blocks on the pipe, the rescue releases it after
    // 10 seconds and passed() reports it.
    PipeRescue rescue(userFolder + QStringLiteral("/pipe"));
    QObject* file = KsScriptWrap::objectOf(run(addon.get(), QStringLiteral("new File('%1', '%2')").arg(name, QString::fromUtf8(c[1]))));
    EXPECT_FALSE(rescue.passed()) << c[0] << " " << c[1] << ": the open waited for the other end of the pipe";
    ASSERT_NE(file, nullptr) << c[0] << " " << c[1];
    // The File object keeps its QFile as a child, and that child must not be open.
    EXPECT_FALSE(file->findChild<QFile*>()->isOpen()) << c[0] << " " << c[1];
    EXPECT_TRUE(log.contains(QStringLiteral("cannot open %1 (%2)").arg(full, QString::fromUtf8(c[1])))) << c[0] << " " << c[1];
    EXPECT_FALSE(QFileInfo(full).isFile()) << c[0] << " " << c[1];  // still what it was
  }
  // Nothing was read from the pipe or written into it.
  const int pipe = ::open(QFile::encodeName(userFolder + QStringLiteral("/pipe")).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  char byte = 0;
  EXPECT_LE(::read(pipe, &byte, 1), 0);
  ::close(pipe);
}

TEST_F(FileProxyTest, AReadOnlyOpenMakesNoFolder) {
  const QString root = QString::fromStdString(home.path().string());
  const QStringList before = treeOf(root);
  // Both read modes and both folders are tried against a path whose folders do not exist yet.
  for (const char* mode : {"r", "rb"}) {
    for (const char* useUserFolder : {"true", "false"}) {
      EXPECT_EQ(value(QStringLiteral("var f = new File('new/sub/x.txt', '%1', %2); [f.read(), f.size()].join('|')")
                          .arg(QString::fromUtf8(mode), QString::fromUtf8(useUserFolder))),
                QStringLiteral("|0"))
          << mode << " " << useUserFolder;
    }
  }
  // A failed read-only open leaves no folder behind, in either base folder.
  EXPECT_EQ(treeOf(root), before);
  // Writing makes the folders it needs.
  EXPECT_EQ(value("new File('new/sub/x.txt', 'w').write('x')"), QStringLiteral("1"));
  EXPECT_TRUE(QFileInfo(userFolder + QStringLiteral("/new/sub/x.txt")).isFile());
}

TEST_F(FileProxyTest, IsFileExistsLooksInThePackageThenOnDisk) {
  writeFile(userFolder + QStringLiteral("/on-disk.txt"), "x");
  struct Case {
    const char* name;
    bool useUserFolder;
    bool exists;
    QString fullName;  // as logged
  };
  // A path starting with *30001 is looked for in the add-on's package first; when the package
  // lacks it, the check falls back to disk in the chosen folder, and the logged name changes to
  // that path.
  const Case cases[] = {
      {"*30001/main.js", true, true, QStringLiteral("*30001/main.js")},
      {"*30001\\\\main.js", false, true, QStringLiteral("*30001\\main.js")},
      {"*30001/on-disk.txt", true, true, userFolder + QStringLiteral("/on-disk.txt")},
      {"on-disk.txt", true, true, userFolder + QStringLiteral("/on-disk.txt")},
      {"on-disk.txt", false, false, addonFolder + QStringLiteral("/on-disk.txt")},
      {"30001", false, true, addonFolder + QStringLiteral("/30001")},  // the package file itself
      {"missing.txt", true, false, userFolder + QStringLiteral("/missing.txt")},
      {"*30001/missing.js", false, false, addonFolder + QStringLiteral("/missing.js")},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_EQ(run(addon.get(), QStringLiteral("Utility.isFileExists('%1', %2)")
                                   .arg(QString::fromUtf8(c.name), c.useUserFolder ? QStringLiteral("true") : QStringLiteral("false")))
                  .toBool(),
              c.exists)
        << c.name;
    // The log line records both the result and the name that was actually checked, which is
    // fullName in each case.
    EXPECT_TRUE(log.contains(QStringLiteral("KsUtilityScriptObjectProxy::isFileExists.result is: %1 file name: %2")
                                 .arg(c.exists ? QStringLiteral("true") : QStringLiteral("false"), c.fullName)))
        << c.name << "\n" << log.lines().join(QLatin1Char('\n')).toStdString();
  }
}

}  // namespace
