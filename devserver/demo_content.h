#pragma once

#include <filesystem>
#include <string>

// The demo account "demo" (password "demo-pass") with sample content: documents, JPEG
// and PNG pictures, tagged MP3 files, a mail in the Inbox, the account's shared folder,
// a folder shared with a password and a company folder. Does nothing when the root's
// accounts file already has "demo". Needs a QCoreApplication (image writer plug-ins).
bool CreateDemoAccount(const std::filesystem::path &root, std::string &error);
