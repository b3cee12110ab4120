#pragma once

#include "account_store.h"

#include <chrono>
#include <cstddef>
#include <filesystem>

// What one account may put into the storage of others by mail links, and what the server
// keeps of what it sent.

// Mails a sender may put into other accounts' Inboxes in one minute.
inline constexpr std::size_t kMailsIntoOthersPerMinute = 30;
// Sent mails kept in a sender's outbox; the oldest give way.
inline constexpr std::size_t kOutboxMails = 100;

// Counts `count` mails into other accounts against the sender's minute when they all fit;
// false (and nothing counted) when they do not. Takes the sender's mutex.
bool TakeMailsIntoOthers(Account &sender, std::size_t count,
                         std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// Whether `bytes` more fit into the account's quota. The caller holds account.mutex.
bool MailFitsLocked(const Account &account, std::uint64_t bytes);

// Removes the oldest ".eml" files of an outbox folder beyond `keep`.
void TrimOutbox(const std::filesystem::path &outbox, std::size_t keep = kOutboxMails);
