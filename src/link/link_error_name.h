// A short name for each kind of link failure, for the area logs: the
// engineer reading them needs the kind, the user's texts say the rest.
#pragma once

#include "link/link_result.h"

namespace torix {

const char* LinkErrorName(LinkError error);

}  // namespace torix
