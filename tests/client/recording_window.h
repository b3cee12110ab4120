/*
 * Implements SessionWindow without a display, storing calls in public fields: status texts as a
 * list in call order, password clears and exit requests as counts, and the rest as the latest
 * value.
 */
#pragma once

#include "core/session/session_window.h"

#include <QStringList>

// Records what the session asks the window to show.
class RecordingWindow : public SessionWindow {
public:
    void SetStatusText(const QString &text) override { statusTexts << text; }
    void SetPathLabel(const QString &text) override { pathLabel = text; }
    void SelectPage(int page) override { shownPage = page; }
    int ShownPage() const override { return shownPage; }
    void SetMailIndicator(bool shown) override { mailIndicator = shown; }
    void ClearPasswordField() override { ++passwordFieldCleared; }
    void ExitProgram() override { ++exitRequests; }
    int ActiveMonitorCount() const override { return monitors; }

    QStringList statusTexts;
    QString pathLabel;
    int shownPage = 0;
    bool mailIndicator = false;
    int passwordFieldCleared = 0;
    int exitRequests = 0;
    // An input rather than a record: the test sets what ActiveMonitorCount reports.
    int monitors = 0;
};
