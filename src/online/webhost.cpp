/*
 * Holds the server host, fixed at build time, replaceable by tests.
 */
#include "online/webhost.h"

namespace {

QString Host = QStringLiteral(PLARION_WEB_HOST);

}  // namespace

const QString& ServerHost()
{
    return Host;
}

void SetServerHostForTesting(const QString& host)
{
    Host = host;
}
