#pragma once

#include "account_store.h"
#include "mail_links.h"
#include "passive_registry.h"
#include "smtp_sender.h"
#include "stream_tokens.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// What every connection of one server shares.
struct ServerContext {
    ServerContext(std::filesystem::path storageRoot, std::string advertisedAddress,
                  std::string passiveAddress, AccountStore &accountStore)
        : root(std::move(storageRoot)), advertised(std::move(advertisedAddress)),
          passiveHost(std::move(passiveAddress)), accounts(accountStore), mailLinks(root / ".mail_links") {}

    const std::filesystem::path root;
    std::string advertised;        // "host[:port]" for the account lookup; set before serving
    const std::string passiveHost; // "h1,h2,h3,h4" for 227 replies
    AccountStore &accounts;
    PassiveRegistry passive;
    StreamTokens streams;
    std::atomic<std::uint64_t> nextSessionId{1};
    MailLinks mailLinks;
    std::optional<SmtpServer> smtp; // mail links also go out through it when set
    std::string portalAddress;      // "http://host:port" of the portal when it runs; set before serving
};
