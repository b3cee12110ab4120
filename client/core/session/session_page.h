#pragma once

// The page of the main window the session shows: the welcome page before sign-in, the file
// page after it, the search page and the transfer list on request.
enum class SessionPage { None = 0, Files = 2, Search = 4, Transfers = 6 };
