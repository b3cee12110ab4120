/*
 * Runs a real vsftpd on loopback for anonymous sessions, out of a temporary folder. The
 * constructor does the whole setup in order: it checks the program and the rights, prepares the
 * folders, writes the configuration, starts the process and waits until the port accepts. A step
 * that fails leaves its reason in error_ and ends the setup, so error_ has to be looked at before
 * the port is used.
 */
#include "vsftpd_server.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

VsftpdServer::VsftpdServer() {
    const auto program = testsupport::FindProgram("vsftpd");
    if (!program) {
        error_ = "vsftpd is not installed";
        return;
    }
    if (geteuid() != 0) {
        error_ = "vsftpd needs root to serve anonymous users";
        return;
    }
    // The anonymous user owns the writable folder; the root itself must not be writable.
    const struct passwd *user = getpwnam("ftp");
    // The result points into static storage, so no other passwd lookup may come before
    // user->pw_name goes into the configuration.
    if (!user)
        user = getpwnam("daemon");
    if (!user) {
        error_ = "no user for anonymous sessions";
        return;
    }
    const QString base = QString::fromStdString(dir_.path().string());
    QDir().mkpath(Pub());
    // Named as secure_chroot_dir below, which vsftpd wants empty and not writable by the session's
    // user.
    QDir().mkpath(base + "/empty");
    chmod(QFile::encodeName(base).constData(), 0755);
    chmod(QFile::encodeName(Root()).constData(), 0755);
    if (chown(QFile::encodeName(Pub()).constData(), user->pw_uid, user->pw_gid) != 0) {
        error_ = "cannot hand the upload folder to the anonymous user";
        return;
    }
    // With deny_email_enable, an anonymous sign-in that gives this password is refused.
    testsupport::WriteFile(dir_ / "banned", "wrong@pass\n");
    port_ = testsupport::FreeLoopbackPort();
    const int pasv = testsupport::FreeLoopbackPort();
    // background=NO keeps the server in the started process, so process_ stands for it. The
    // passive range spans 21 ports: 40000 would give 40000 to 40020.
    const std::string config =
        "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port_) +
        "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
        "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
        "anon_world_readable_only=NO\nanon_umask=022\nno_anon_password=NO\n"
        "deny_email_enable=YES\nbanned_email_file=" +
        (dir_ / "banned").string() + "\nanon_root=" + Root().toStdString() +
        "\nsecure_chroot_dir=" + base.toStdString() + "/empty" + "\nftp_username=" + user->pw_name +
        "\npasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port=" + std::to_string(pasv) +
        "\npasv_max_port=" + std::to_string(pasv + 20) +
        "\nseccomp_sandbox=NO\nxferlog_enable=NO\nuse_localtime=NO\nmax_per_ip=0\n";
    testsupport::WriteFile(dir_ / "vsftpd.conf", config);
    process_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{*program, (dir_ / "vsftpd.conf").string()});
    const bool listening = testsupport::WaitUntil(
        [this] {
            testsupport::TcpClient probe(port_);
            return probe.connected();
        },
        std::chrono::seconds(10));
    if (!listening) {
        // Read before the reset, which destroys the process object and its output.
        error_ = "vsftpd did not start: " + QString::fromStdString(process_->Stderr());
        process_.reset();
    }
}

QString VsftpdServer::Root() const {
    return QString::fromStdString((dir_ / "root").string());
}
