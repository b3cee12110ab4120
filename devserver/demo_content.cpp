/*
 * Builds a sample account on disk: folders, text files, drawn pictures, generated music and the
 * marks that go with them. The first failure ends the work with a message for the caller, except
 * for music, which is optional. A repeated run writes the same files again, so it can follow one
 * that broke off. The entry in the accounts file shows that the work is done, which is why it is
 * looked for first and written at the end.
 */
#include "demo_content.h"

#include "account_metadata.h"
#include "accounts_file.h"
#include "tone_mp3.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const char *kName = "demo";
constexpr const char *kPassword = "demo-pass";
// 1024 * 1024 KB is 1 GB.
constexpr std::uint64_t kQuotaKb = 1024 * 1024;

bool Write(const fs::path &file, const std::string &content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
    return static_cast<bool>(out);
}

QImage Landscape(int width, int height, QColor sky, QColor ground) {
    // RGB32 has no transparency, which suits the JPEG files these pictures are saved as.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, sky);
    gradient.setColorAt(1, sky.darker(160));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 220, 120));
    // At 800 by 600 the sun is centred on (533, 200) with a radius of 75.
    painter.drawEllipse(QPoint(width * 2 / 3, height / 3), height / 8, height / 8);
    painter.setBrush(ground);
    QPolygon hills;
    // At 800 by 600 the ridge runs through (0, 400), (266, 300), (533, 450) and (800, 360); the
    // two bottom corners close the shape.
    hills << QPoint(0, height) << QPoint(0, height * 2 / 3) << QPoint(width / 3, height / 2)
          << QPoint(width * 2 / 3, height * 3 / 4) << QPoint(width, height * 3 / 5) << QPoint(width, height);
    painter.drawPolygon(hills);
    return image;
}

QImage Pattern(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first. A size not divisible by 8
    // leaves a transparent edge: 100 gives cells of 12, which cover 96.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int cell = size / 8;
    // The hue grows by 45 per column and 20 per row and wraps at 360: the last cell has 315 + 140
    // = 455, which gives 95.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            painter.fillRect(x * cell, y * cell, cell, cell,
                             QColor::fromHsv((x * 45 + y * 20) % 360, 160, 230));
    return image;
}

bool SavePicture(const QImage &image, const fs::path &file, const char *format, std::string &error) {
    // The format is passed by name, not taken from the extension, and 85 is the quality. The
    // folder must exist, since save does not create it.
    if (!image.save(QString::fromStdString(file.string()), format, 85)) {
        error = "cannot write the picture " + file.string();
        return false;
    }
    return true;
}

const char *kRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n"
                   "\\f0\\fs32\\b Project plan\\b0\\par\n\\fs22 1. Collect the requirements.\\par\n"
                   "2. Build the first version.\\par\n3. Review it with the team.\\par\n}\n";

const char *kCsv = "Month,Income,Expenses\r\nJanuary,4200,3100\r\nFebruary,4350,2980\r\nMarch,4100,3320\r\n";

const char *kHtml =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Meeting notes</title></head>\n"
    "<body><h1>Meeting notes</h1><ul><li>Budget approved</li><li>Next meeting on Monday</li></ul>"
    "</body></html>\n";

const char *kMail =
    "From: Storage team <team@storage.example>\r\n"
    "To: demo@storage.example\r\n"
    "Subject: Welcome to your storage\r\n\r\n"
    "Hello,\r\n\r\nyour storage account is ready. Drop files into the window to upload them,\r\n"
    "and share a folder with a password to let friends in.\r\n";

struct Tone {
    const char *file;
    const char *title;
    std::vector<double> frequencies;
};

} // namespace

bool CreateDemoAccount(const fs::path &root, std::string &error) {
    std::string warnings;
    // An existing demo account ends the call before anything is written, so changes made to it
    // survive a restart.
    for (const auto &account : LoadAccounts(AccountsFilePath(root), warnings))
        if (account.name == kName)
            return true;

    const fs::path home = root / kName;
    std::error_code ec;
    for (const char *folder :
         {"Documents", "Pictures", "Music", "Inbox", "_XyAQ23__9ui", "Holiday", "Team"}) {
        // Folders left from an earlier attempt are no error, so a retry gets past them. They must
        // exist before Write, which cannot create them.
        fs::create_directories(home / folder, ec);
        if (ec) {
            error = "cannot create " + (home / folder).string();
            return false;
        }
    }
    const bool written =
        Write(home / "Documents" / "Welcome.txt",
              "Welcome to the demo account.\nEverything here is yours to try.\n") &&
        Write(home / "Documents" / "Project plan.rtf", kRtf) &&
        Write(home / "Documents" / "Budget.csv", kCsv) &&
        Write(home / "Documents" / "Meeting notes.html", kHtml) &&
        Write(home / "Inbox" / "Welcome to your storage.txt", kMail) &&
        Write(home / "_XyAQ23__9ui" / "Shared with friends.txt", "Files here are open to your friends.\n") &&
        Write(home / "Team" / "Team rota.csv", "Day,Name\r\nMonday,Ann\r\nTuesday,Ben\r\n");
    if (!written) {
        error = "cannot write the sample files under " + home.string();
        return false;
    }
    if (!SavePicture(Landscape(800, 600, QColor(70, 130, 200), QColor(60, 140, 70)),
                     home / "Pictures" / "Hills.jpg", "JPG", error) ||
        !SavePicture(Landscape(640, 480, QColor(230, 120, 60), QColor(90, 60, 40)),
                     home / "Pictures" / "Sunset.jpg", "JPG", error) ||
        !SavePicture(Pattern(256), home / "Pictures" / "Pattern.png", "PNG", error) ||
        !SavePicture(Landscape(1024, 768, QColor(120, 190, 230), QColor(230, 210, 150)),
                     home / "Holiday" / "Beach.jpg", "JPG", error))
        return false;

    const Tone tones[] = {{"Morning tone.mp3", "Morning Tone", {440.0}},
                          {"Evening chord.mp3", "Evening Chord", {261.63, 329.63, 392.0}},
                          {"Night bells.mp3", "Night Bells", {523.25, 783.99}}};
    for (const Tone &tone : tones) {
        // A separate string keeps a music failure out of the caller's error; it is printed and the
        // loop goes on.
        std::string mp3Error;
        if (!MakeToneMp3(home / "Music" / tone.file, tone.frequencies, 4.0,
                         Mp3Tags{tone.title, "Demo Ensemble", "Demo Tones", 2024}, mp3Error))
            std::fprintf(stderr, "devserver: demo music skipped: %s\n", mp3Error.c_str());
    }

    // Starting from defaults replaces any metadata of an earlier attempt. A buddy reaches Holiday
    // with "holiday-pass" and the shared folder with "share-pass".
    AccountMetadata metadata;
    metadata.newMail = true;
    metadata.sharePassword = "share-pass";
    metadata.folders["Holiday"].password = "holiday-pass";
    metadata.folders["Team"].company = true;
    metadata.folders["Team"].group = "staff";
    // Saved before the account entry, so the marks are in place once the account can be loaded.
    if (!SaveMetadata(MetadataPath(root, kName), metadata)) {
        error = "cannot write the demo account's metadata";
        return false;
    }
    // The account goes in last: a half-made demo is made again at the next start.
    return AddOrUpdateAccount(AccountsFilePath(root), kName, kPassword, kQuotaKb,
                              std::string("demo@storage.example"), error);
}
