#pragma once

// The questions the storage session must ask of the window it serves. The session works
// without one (a window-less process, the tests) and then takes the answers given here.
class SessionWindow {
public:
    virtual ~SessionWindow() = default;

    // The keep-alive asks whether an idle folder check is due (pointer outside the file
    // list, or no selection and the pointer moved since the last tick).
    virtual bool IdleFolderCheckWanted() { return true; }
};
