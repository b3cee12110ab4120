#pragma once

// Whether the X display that DISPLAY names accepts a connection now (XWayland started on
// demand answers too). False when DISPLAY is empty or the server refuses us.
bool XDisplayAnswers();
