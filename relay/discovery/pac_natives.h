#pragma once

#include <jsapi.h>

// Defines the twelve proxy auto-configuration helpers as global functions. They find
// their resolver and clock through the context's private pointer, a `PacServices`.
bool DefinePacHelpers(JSContext *cx, JS::HandleObject global);
