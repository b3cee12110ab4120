#pragma once

#include <QByteArray>
#include <sys/types.h>

// The mode a downloaded file takes in its target: that of the file it replaces, or what the
// umask gives a new file (the file it arrives in is private to the user).
mode_t LocalFileMode(const QByteArray &target);
