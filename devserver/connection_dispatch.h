#pragma once

#include "net_socket.h"
#include "pending_connections.h"
#include "server_context.h"

#include <optional>
#include <string>
#include <string_view>

// What the first bytes of a connection ask for.
struct FirstBytes {
    enum class Kind { Lookup, Control, Stream, Data, Unknown };
    Kind kind = Kind::Unknown;
    std::string name; // lookup: the account name; data link: the account of "DC USER"
};

// Classifies a complete plain lookup line ("USRNM name\r\n") or a 128-byte opening block.
FirstBytes ClassifyLookupLine(std::string_view line);
FirstBytes ClassifyOpeningBlock(std::string_view block);

// The 10-byte port block of a data link: a decimal port, zero-padded.
std::optional<int> ParsePortBlock(std::string_view block);

// Runs one accepted connection to its end on the calling thread; the ticket is settled once
// the connection has proved itself.
void ServeConnection(NetSocket socket, ServerContext &context, PendingConnections::Ticket &ticket);
