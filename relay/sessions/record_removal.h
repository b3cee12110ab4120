#pragma once

#include <filesystem>
#include <string>

// The relay ends only when it is terminated: SIGTERM (the client's stop), SIGINT or SIGHUP.
// Then its record goes with it, if the file still holds the text this relay wrote, and the
// signal ends the process as it would have without the handler.
void RemoveRecordOnTermination(const std::filesystem::path &path, const std::string &text);
