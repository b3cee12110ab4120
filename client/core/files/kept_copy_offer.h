#pragma once

#include <QString>

class StorageSession;

// At sign-in, each changed copy an earlier run of this account kept in the cache folder (its
// save never went up) is offered: upload it to where it came from ("keptcopy"), or else show
// it in the file manager ("keptcopy.show"), or leave it where it is for the next sign-in.
void OfferKeptCopies(StorageSession &session, const QString &cacheFolder);
