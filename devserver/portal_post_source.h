#pragma once

#include "http_request.h"

// Whether a form post may have been sent by a page of another site, so that it must neither
// sign in nor count as a wrong password:
// - the browser marks it "cross-site" or "same-site" in Sec-Fetch-Site;
// - or its Origin is not the portal's own: "http://" and the Host of the request, where that
//   Host names the address the connection arrived at ("localhost" too when that address is
//   a loopback one). A name that merely leads to the portal is not taken: any site can point
//   a name of its own at this address.
// "Origin: null" is taken only with "Sec-Fetch-Site: none": the browser's own navigation,
// such as the client's help panel posting its sign-in, which no page can send. A post with
// neither header (a program, or a browser without both) is the portal's own.
bool IsForeignPost(const HttpRequest &request);
