// The other process of the system tests: holds a run lock, or listens on the instance channel
// and prints each line it receives, until it is killed; or prints the locale's charset.
//
//   system_test_child lock <path>      # prints "held"
//   system_test_child listen <slot>    # prints "listening", then every line received
//   system_test_child charset          # prints localeCharset()
#include "Charset.h"
#include "InstanceChannel.h"
#include "RunLock.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2 && args[1] == QLatin1String("charset")) {
        std::puts(zeltak::localeCharset().c_str());
        return 0;
    }
    if (args.size() != 3) {
        return 2;
    }
    if (args[1] == QLatin1String("lock")) {
        zeltak::RunLock lock;
        std::string error;
        if (lock.claim(args[2].toStdString(), error) != zeltak::RunLock::Claim::Claimed) {
            std::fprintf(stderr, "cannot claim %s: %s\n", qPrintable(args[2]), error.c_str());
            return 1;
        }
        std::puts("held");
        std::fflush(stdout);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (args[1] == QLatin1String("listen")) {
        zeltak::InstanceChannel channel;
        if (!channel.listen(args[2].toInt())) {
            std::fputs("cannot listen\n", stderr);
            return 1;
        }
        QObject::connect(&channel, &zeltak::InstanceChannel::lineReceived,
                         [](const QByteArray& line) {
                             std::printf("%s\n", line.constData());
                             std::fflush(stdout);
                         });
        std::puts("listening");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    return 2;
}
