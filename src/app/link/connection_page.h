// The connection page the program brings forward by itself when the link
// fails, and the page the user was on, which comes back once a connection
// from that page has identified the sensor again.
#pragma once

namespace torix {

struct App;

// Shows TabConnection, remembering the page in front unless it is that one.
void BringConnectionPageForward(App& app);
// After a successful connection: the page remembered comes back (once).
void ReturnFromConnectionPage(App& app);
// The user chose a page: nothing is to come back.
void ForgetPageBeforeConnection(App& app);

}  // namespace torix
