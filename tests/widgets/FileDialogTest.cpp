#include "FileDialog.h"
#include "Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The dialog's model lists a folder on a thread of its own and fills in icons and types as it
// goes. A dialog that reads a file which blocks (/proc/kmsg as root) hangs here: the ctest
// timeout reports it.
class FileDialogTest : public ::testing::Test {
protected:
    FileDialogTest() : dialog(nullptr, QFileDialog::AcceptOpen) {
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        model = dialog.findChild<QFileSystemModel*>();
    }

    // Returns once the model has listed `folder`, after `go` led the dialog there, and asks the
    // model for all that the views show of each entry.
    template <typename Go> void listAfter(const QString& folder, Go go) {
        ASSERT_NE(model, nullptr);
        bool loaded = false;
        const QMetaObject::Connection connection =
            QObject::connect(model, &QFileSystemModel::directoryLoaded,
                             [&](const QString& path) { loaded = loaded || path == folder; });
        go();
        while (!loaded) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QObject::disconnect(connection);
        const QModelIndex parent = model->index(folder);
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                model->data(index, Qt::DisplayRole);
                model->data(index, Qt::DecorationRole);
            }
        }
        QCoreApplication::processEvents();
    }

    zeltak::FileDialog dialog;
    QFileSystemModel* model = nullptr;
};

TEST_F(FileDialogTest, ListingAFolderOpensNoFileInIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Names that say nothing of the type, which Qt would otherwise look up by the contents.
    for (const char* name : {"noext", "log", "data.unknownext", "notes.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n<?xml version=\"1.0\"?>\n");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN), 0);
    listAfter(dir.path(), [&] { dialog.setDirectory(dir.path()); });

    QStringList opened;
    alignas(inotify_event) char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Events without a name are the folder's own (its listing).
            if (event->len > 0) {
                opened << QString::fromLocal8Bit(event->name);
            }
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(opened, QStringList());
}

TEST_F(FileDialogTest, TypingProcListsItAndReturns) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    listAfter(QStringLiteral("/proc"), [&] { QTest::keyClicks(edit, QStringLiteral("/proc/")); });
    EXPECT_GT(model->rowCount(model->index(QStringLiteral("/proc"))), 0);
}

TEST_F(FileDialogTest, ListingDevReturns) {
    listAfter(QStringLiteral("/dev"), [&] { dialog.setDirectory(QStringLiteral("/dev")); });
    EXPECT_GT(model->rowCount(model->index(QStringLiteral("/dev"))), 0);
}

// The dialogs start in the home folder, never in the folder the program was started from, and
// then in the folder of the file last chosen, in Open and Save alike; a cancelled dialog leaves
// it as it was.
TEST(QtDialogsFolder, HomeFirstThenTheFolderLastUsed) {
    QTemporaryDir home;
    QTemporaryDir started;
    QTemporaryDir other;
    ASSERT_TRUE(home.isValid() && started.isValid() && other.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir::setCurrent(started.path());

    QFile existing(home.filePath(QStringLiteral("chosen.log")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    zeltak::QtDialogs dialogs;
    QStringList shownIn;
    // Answers the next dialog once it runs: with a file in `folder`, or Cancel when empty.
    const auto answer = [&](const QString& folder) {
        QTimer::singleShot(0, [&shownIn, folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownIn.append(QDir(dialog->directory()).canonicalPath());
            if (folder.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(folder + QStringLiteral("/chosen.log"));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own checks the name
        });
    };
    answer(other.path());
    EXPECT_TRUE(dialogs.GetSaveFileName(nullptr).has_value());
    answer({});
    EXPECT_FALSE(dialogs.GetOpenFileName(nullptr).has_value());
    answer(home.path());
    EXPECT_TRUE(dialogs.GetOpenFileName(nullptr).has_value());
    answer({});
    dialogs.GetSaveFileName(nullptr);

    QDir::setCurrent(oldCurrent);
    qputenv("HOME", oldHome);
    const auto canonical = [](const QTemporaryDir& dir) {
        return QDir(dir.path()).canonicalPath();
    };
    const QStringList expected{canonical(home), canonical(other), canonical(other),
                               canonical(home)};
    EXPECT_EQ(shownIn.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

} // namespace
