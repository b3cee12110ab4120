// Downloads and uploads through the client's transfer code, the relay and the reference
// server, set against raw FTP transfers through the same relay in the same run: one big
// file each way, then a folder of small files each way. Small files cost a data link each
// (with the relay's key exchange) and the client's per-file requests; the per-file times
// and the commands per file say where the time goes.
#include "core/files/downloads.h"
#include "core/files/uploads.h"
#include "core/session/storage_session.h"
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "ftp_probe.h"
#include "session_internals.h"
#include "storage_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double SecondsOf(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// Writes from one reused 1 MiB block, the last write being cut to what is left: 1024 bytes take
// one short write, 256 MiB take 256 full ones, and 0 bytes leave an empty file. The parent folder
// must exist already.
void WriteSized(const fs::path &path, std::size_t bytes, char fill) {
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(1 << 20, fill);
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t n = std::min(left, chunk.size());
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorix.info=false"));
    SetProgramFolderOverride(QStringLiteral(QUORIX_SOURCE_DIR));
    qputenv("QUORIX_BIN_DIR", QUORIX_BIN_DIR);
    const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 256;
    const int smallCount = argc > 2 ? std::stoi(argv[2]) : 1000;
    const std::size_t bytes = mib << 20;

    StorageFixture fixture;
    if (!fixture.Started()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.Error()));
        return 1;
    }
    const fs::path home = fs::path(fixture.Root().toStdString()) / "frank";
    WriteSized(home / "big.bin", bytes, 'd');
    fs::create_directories(home / "Small");
    for (int i = 0; i < smallCount; ++i)
        WriteSized(home / "Small" / ("f" + std::to_string(i) + ".txt"), 1024, 's');

    // The reference: the same bytes through the relay with nothing but a socket around them.
    FtpProbe probe(fixture.RelayPort());
    if (!probe.SignIn("frank", "frank-pass")) {
        std::fprintf(stderr, "raw sign-in failed\n");
        return 1;
    }
    const double rawDown = double(mib) / probe.Download("big.bin", bytes);
    const double rawUp = double(mib) / probe.Upload("raw-up.bin", bytes);
    const int rawSmall = std::min(smallCount, 200);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rawSmall; ++i)
        if (probe.Download("Small/f" + std::to_string(i) + ".txt", 1024) < 0) {
            std::fprintf(stderr, "raw small download failed\n");
            return 1;
        }
    const double rawSmallRate = rawSmall / SecondsOf(timer);
    StorageSession session(fixture.RelayPort());
    if (!session.Login(QStringLiteral("frank"), QStringLiteral("frank-pass"))) {
        std::fprintf(stderr, "client sign-in failed\n");
        return 1;
    }
    QTemporaryDir local;
    FileDownloads downloads(session);
    FileUploads uploads(session);
    downloads.SetCacheFolder(local.path());
    uploads.SetCacheFolder(local.path());
    int commands = 0;
    QObject::connect(&SessionInternals::Ftp(session), &TFtpClient::command, [&commands] { ++commands; });

    QStringList big{QStringLiteral("big.bin")};
    timer.restart();
    downloads.DownloadItems(big, local.path() + "/down");
    const double clientDown = double(mib) / SecondsOf(timer);
    timer.restart();
    const bool uploaded = uploads.UploadFile(local.path() + "/down/big.bin",
                                             session.HomeFolder() + "/client-up.bin", true, true);
    const double clientUp = double(mib) / SecondsOf(timer);
    if (!uploaded || fs::file_size(home / "client-up.bin") != bytes) {
        std::fprintf(stderr, "client upload failed\n");
        return 1;
    }

    QStringList small{QStringLiteral("Small")};
    commands = 0;
    timer.restart();
    downloads.DownloadItems(small, local.path() + "/small");
    const double smallDown = smallCount / SecondsOf(timer);
    const double commandsDown = double(commands) / smallCount;
    const QString upFolder = local.path() + "/SmallUp";
    QDir().rename(local.path() + "/small/Small", upFolder);
    commands = 0;
    timer.restart();
    uploads.UploadList({upFolder});
    const double smallUp = smallCount / SecondsOf(timer);
    const double commandsUp = double(commands) / smallCount;
    const auto arrived = std::distance(fs::directory_iterator(home / "SmallUp"), fs::directory_iterator());

    std::printf("big file                     %zu MiB\n", mib);
    std::printf("raw download through relay   %8.1f MiB/s\n", rawDown);
    std::printf("raw upload through relay     %8.1f MiB/s\n", rawUp);
    std::printf("client download              %8.1f MiB/s = %.2f of raw\n", clientDown, clientDown / rawDown);
    std::printf("client upload                %8.1f MiB/s = %.2f of raw\n", clientUp, clientUp / rawUp);
    std::printf("small files                  %d of 1 KiB (%ld arrived on upload)\n", smallCount,
                long(arrived));
    std::printf("raw small downloads          %8.1f files/s (%.1f ms each: one data link)\n", rawSmallRate,
                1000.0 / rawSmallRate);
    std::printf(
        "client small downloads       %8.1f files/s (%.1f ms each, %.1f commands each) = %.2f of raw\n",
        smallDown, 1000.0 / smallDown, commandsDown, smallDown / rawSmallRate);
    std::printf(
        "client small uploads         %8.1f files/s (%.1f ms each, %.1f commands each) = %.2f of raw\n",
        smallUp, 1000.0 / smallUp, commandsUp, smallUp / rawSmallRate);
    const bool met =
        clientDown / rawDown >= 0.85 && clientUp / rawUp >= 0.85 && smallDown >= 100 && smallUp >= 100;
    std::printf("target: big files >= 0.85 of raw each way, small files >= 100/s each way: %s\n",
                met ? "met" : "NOT met");
    return 0;
}
