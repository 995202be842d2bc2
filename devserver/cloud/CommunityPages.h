// The web pages the game links to, served by the development backend so that every link of the game opens a page
// on this machine: the forum (/bbs), a players' chat group by its key (/bbs/group/KEY), the user agreement
// (/agreement) and the privacy policy (/privacy). Plain HTML in UTF-8; no page takes input beyond the group key,
// which must be letters and digits.
#pragma once

#include "devserver/cloud/CloudRoutes.h"

namespace qb::devserver {

CloudRouteModule CommunityPages();

} // namespace qb::devserver
