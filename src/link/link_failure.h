// What happened, in a few words, when an exchange or a connect failed: the
// system's own texts ("Timeout TCP-Server-error!") stand for every failure
// alike, so the connection log and torix-cli's messages add this beside them.
#pragma once

#include <string>

#include "link/link_result.h"
#include "link/link_session.h"

namespace torix {

// "10.0.0.5:5000" or "COM1": where the link goes.
std::string LinkPlace(const LinkSession& s);
// The cause of the last failed exchange ("no answer for 2 s", "reply header
// checksum wrong", "error reply 2 from the sensor", "connection closed"),
// with the place in front; empty when the last exchange went well.
std::string LinkFailureCause(const LinkSession& s);
// Records how an exchange ended, with its cause in lastCause.
void NoteExchangeEnd(LinkSession& s, LinkError error, bool dropped);
// The cause of a failed TCP connect by its code ("connection refused").
std::string TcpConnectCause(const LinkSession& s, int code);
// `text` with the cause beside it, when there is one: "text (cause)".
std::string WithCause(const std::string& text, const std::string& cause);

}  // namespace torix
