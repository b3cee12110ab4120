#pragma once

// Diagnostics of the relay. The relay's standard streams carry only its two start-up
// messages; these lines go to standard error only when QUORIX_RELAY_DEBUG=1, without the
// user and password of any address in them.
void RelayDebug(const char *format, ...) __attribute__((format(printf, 1, 2)));
