#pragma once

#include <QString>

// The maker's web server for the update check, the feedback post and the pages the program opens:
// a host name with an optional port, from the build setting PLARION_WEB_HOST.
const QString& ServerHost();

// Tests point the program at their own server. Set before any thread starts.
void SetServerHostForTesting(const QString& host);
